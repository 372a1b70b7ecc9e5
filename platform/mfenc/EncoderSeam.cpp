/*
 * Forwards the tests' settings and queries to the one EncoderState object that the wrapped encoder
 * calls also consult, so a setting takes effect from the next such call and the log shows what
 * those calls recorded.
 */
#include "platform/mfenc/TestSeam.h"

#include "platform/mfenc/detail/EncoderState.h"

namespace platform::seam {

using detail::encoderState;

void setEncoderMissing(const std::string& name) { encoderState().setMissing(name); }
void setHardwareEncoderPresent(bool present) { encoderState().setHardwarePresent(present); }
void failEncoderOpenAt(const std::string& name, int k) { encoderState().failOpenAt(name, k); }
void failEncodeAt(const std::string& name, int k) { encoderState().failSendAt(name, k); }
std::vector<EncoderOpen> encoderOpens() { return encoderState().opens(); }
int framesSent(const std::string& name) { return encoderState().framesSent(name); }
void resetEncoderSeam() { encoderState().reset(); }

}  // namespace platform::seam

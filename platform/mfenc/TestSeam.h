// Test seam of the encoder layer: missing encoders, a hardware encoder that is present, opens
// and encodes that fail at call k, and a log of every open. Any thread; set before the code
// under test runs.
#pragma once

#include <string>
#include <vector>

namespace platform::seam {

// The encoder asked for by NAME ("h264_mf", "aac", ...) is not found.
void setEncoderMissing(const std::string& name);
// Hardware requests of "h264_mf" open (on libx264) instead of failing.
void setHardwareEncoderPresent(bool present);
// The K-th open (1-based, counted since the reset) of an encoder asked for by NAME fails with
// AVERROR_EXTERNAL; an empty NAME counts every encoder.
void failEncoderOpenAt(const std::string& name, int k);
// The K-th frame (not the final flush) sent to an encoder asked for by NAME is refused with
// AVERROR_EXTERNAL.
void failEncodeAt(const std::string& name, int k);

// What one open was asked with, and what it gave.
struct EncoderOpen {
    std::string name;  // the name the caller asked for
    bool hardware = false;
    int result = 0;
    int width = 0, height = 0, pixelFormat = -1;
    long long bitRate = 0;
    int gopSize = 0, maxBFrames = -1;
    int timeBaseNum = 0, timeBaseDen = 0, frameRateNum = 0, frameRateDen = 0;
    int colourRange = 0, primaries = 0, transfer = 0, matrix = 0;
    int sampleRate = 0, channels = 0, sampleFormat = -1;
    bool globalHeader = false;
};
std::vector<EncoderOpen> encoderOpens();
// Frames (not flushes) sent to encoders asked for by NAME since the reset.
int framesSent(const std::string& name);

// Every encoder present, no hardware encoder, no failures, empty log.
void resetEncoderSeam();

}  // namespace platform::seam

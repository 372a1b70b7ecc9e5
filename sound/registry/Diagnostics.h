// The runtime diagnostics file of the output ("wasapi-runtime-diagnostics.txt" beside the
// program), written on request (CORVELANE_AUDIO_DIAGNOSTICS) by the render thread at every start
// that gets as far as a status. Free functions, any thread; the file holds the last start only.
#pragma once

#include <string>

#include "sound/records/BackendStatus.h"
#include "sound/records/OutputMode.h"

namespace Corvelane {

// The folder of the program file in UTF-8; "." for a bare file name, empty when unknown.
std::string programDirectory();

// The full path of the diagnostics file, or empty when the program folder is unknown.
std::string diagnosticsPath();

// Writes the file when CORVELANE_AUDIO_DIAGNOSTICS is non-empty and not "0". REFUSED: STATUS
// describes a refused Exclusive start rather than an initialised stream.
void writeDiagnostics(const BackendStatus& status, OutputMode requestedMode, bool refused);

}  // namespace Corvelane

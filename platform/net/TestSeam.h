// Test seam of the network layer: failures scripted per call, the call log, the certificate
// authority of the loopback test server and a time-out in place of the callers' own. Set by tests
// in-process (guarded by a mutex, so the request threads may read it at any time). The first call
// of any function here but netCallLog installs the seam; until then the layer logs nothing, so a
// program that never installs it keeps no record of its addresses.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform::seam {

// The next COUNT calls of KIND fail with ERROR_CODE, before they touch anything. KIND is the
// function's name: "WinHttpOpen", "WinHttpConnect", "WinHttpOpenRequest", "WinHttpSendRequest",
// "WinHttpReceiveResponse", "WinHttpReadData", "WinHttpCrackUrl".
void failNetCalls(const std::string& kind, int count, unsigned long errorCode = 12030);

// One line per call since the last clear: the name, then its main arguments.
std::vector<std::string> netCallLog();
void clearNetCallLog();

// Server certificates are verified against the authorities in this PEM file in place of the
// system's; empty goes back to the system's.
void setNetCaFile(const std::string& pemFile);

// Every WinHttpSetTimeouts value, and every bound of a whole request, becomes MILLISECONDS;
// nullopt ends that.
void setNetTimeout(std::optional<int> milliseconds);

// Back to the start: no failures, an empty log, the system's authorities, the callers' time-outs.
void resetNetSeam();

}  // namespace platform::seam

// Counts the calls that are inside the layer, so that quit can wait for them to leave.
#pragma once

namespace platform::net {

class CallGuard {
public:
    CallGuard();
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
};

}  // namespace platform::net

namespace platform::net {

// The test seam's way back from quit.
void clearQuit();

}  // namespace platform::net

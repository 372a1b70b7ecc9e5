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

// The test seam's way back from quit: also frees the handles closed while quitting.
void clearQuit();

// Handles closed while quitting are kept, not freed (libcurl may be past its exit handlers);
// this frees them once nothing can be inside a call on them.
void freeAbandonedHandles();

}  // namespace platform::net

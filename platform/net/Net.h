// Start and end of the network layer for the whole process. initialise runs on the main thread
// before any other thread exists; quit runs on the main thread when the event loop has ended,
// while detached jobs may still be inside a request.
#pragma once

#include <chrono>

namespace platform::net {

// Readies libcurl once per process (later calls do nothing).
void initialise();

// From now on every request fails at its next step (ERROR_WINHTTP_OPERATION_CANCELLED, and new
// sessions ERROR_WINHTTP_SHUTDOWN). Waits at most WAIT for the calls still inside the layer to
// leave it; true when none is left. libcurl is never cleaned up: a job may still hold a handle.
bool quit(std::chrono::milliseconds wait);

bool quitting();

}  // namespace platform::net

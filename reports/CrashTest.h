// The "--crash-test" fault: an access violation raised on the calling thread, so that the
// crash handler writes its files as for any crash. Call after installCrashHandler.
#pragma once

namespace CorvelaneVideo {

// Faults at once; should execution go on, ends the process with abort. Never returns.
[[noreturn]] void raiseCrashTest();

}  // namespace CorvelaneVideo

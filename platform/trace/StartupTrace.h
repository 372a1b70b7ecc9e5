// Marks of the steps from the program's start to its first picture, for the window benchmark.
// In a build with the CMake option CORVELANE_STARTUP_TRACE (the bench preset turns it on), once
// the program's main has begun the trace, a mark writes "startup-trace: STEP SECONDS" to the
// standard error, SECONDS on the monotonic clock, so the process that started the program
// subtracts its own start time. In every other build, and in programs that never begin the
// trace (tests, benchmarks), a mark does nothing. Any thread; a mark never blocks.
#pragma once

namespace platform::trace {

// Written once per process, except the steps of opening a file: "probe" and "decoder-open" at
// every open, and the first picture decoded and presented once after each decoder open.
enum class StartStep {
    MainEntered,
    ProgramLoaded,
    QtUp,
    InstanceChecked,
    HandOffSent,
    SettingsRead,
    WindowConstructed,
    WindowShown,
    GlContext,
    ShadersReady,
    Probe,
    DecoderOpen,
    FirstPictureDecoded,
    FirstPicturePresented,
    HandOffReceived,
};

// Turns the marks on for this copy of the trace and marks FIRST: MainEntered first thing in main,
// ProgramLoaded first thing in the program module's entry (the module has a copy of its own).
void beginStartTrace(StartStep first);
void markStartStep(StartStep step);

// The text of STEP in the marks: "main", "program-loaded", "qt-up", ... "hand-off-received".
const char* startStepName(StartStep step);

}  // namespace platform::trace

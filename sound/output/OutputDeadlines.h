// How long the output waits for its render thread. The real values are the program's; tests
// shorten them in-process (never through the environment). Read by the controlling thread at
// each start and stop and by the render thread when it drains; set while no output runs.
#pragma once

#include <chrono>

namespace Corvelane {

struct OutputDeadlines {
    std::chrono::milliseconds startReport{8000};  // the render thread's one start report
    std::chrono::milliseconds startGrace{1000};   // to end after a missing report
    std::chrono::milliseconds stop{3000};         // to end after Quit, also after a failed report
    std::chrono::milliseconds drainGrace{2000};   // beyond the queued time, for a stuck device
};

OutputDeadlines outputDeadlines();
void setOutputDeadlines(const OutputDeadlines& deadlines);

}  // namespace Corvelane

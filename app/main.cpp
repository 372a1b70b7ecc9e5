// The program's entry. A second start hands its file to the running player and ends without
// loading the player's libraries; every other start loads the program module and runs it. GUI
// thread.
#include "app/startup/Startup.h"

#include "platform/trace/StartupTrace.h"

using namespace CorvelaneVideo;
using platform::trace::markStartStep;
using platform::trace::StartStep;

int main(int argc, char** argv)
{
    platform::trace::beginStartTrace(StartStep::MainEntered);
    LaunchState launch;
    const QStringList arguments = argumentsOf(argc, argv);
    if (checksInstanceFirst(arguments)) {
        const bool another = isAnotherInstanceRunning();
        markStartStep(StartStep::InstanceChecked);
        if (another && handOffToRunningInstance(firstArgument(arguments))) {
            markStartStep(StartStep::HandOffSent);
            return 0;
        }
        // A failed hand-off goes on as a first instance, as one that found no player does.
        launch.releaseInstance = releaseSingleInstance;
    }
    return runProgramModule(argc, argv, launch);
}

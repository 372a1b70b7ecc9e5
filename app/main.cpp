// The program's entry: identity, crash handler, options, the single-instance rule, then the
// player window and the event loop, all on the GUI thread.
#include "app/startup/Startup.h"

#include "i18n/Translate.h"
#include "platform/net/Net.h"
#include "platform/trace/StartupTrace.h"
#include "reports/CrashHandler.h"
#include "reports/CrashTest.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "version/Version.h"
#include "window/jobs/DetachedJob.h"
#include "window/main/MainWindow.h"
#include "window/theme/StyleSheet.h"

#include <QApplication>

#include <chrono>
#include <clocale>

using namespace CorvelaneVideo;
using platform::trace::markStartStep;
using platform::trace::StartStep;

namespace {

int runMultiView(QApplication& app, const QStringList& arguments)
{
    MultiViewWindow window(nullptr, {});
    std::vector<std::wstring> paths;
    for (qsizetype i = 2; i < arguments.size(); ++i)
        paths.push_back(arguments.at(i).toStdWString());
    window.loadFiles(paths);
    window.show();
    window.playAll();
    return app.exec();
}

int runPlayer(QApplication& app, const QString& folder, const QString& first)
{
    MainWindow window;
    markStartStep(StartStep::WindowConstructed);
    window.releaseInstanceLock = releaseSingleInstance;
    window.show();
    markStartStep(StartStep::WindowShown);
    scheduleCrashPrompt(&window, folder, takePendingCrashReport(folder.toStdWString()));
    if (!first.isEmpty())
        window.openFile(first);
    else
        window.showInitialPage();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    platform::trace::beginStartTrace();
    // Before any thread: libcurl's global set-up is not thread-safe.
    platform::net::initialise();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    registerMetaTypes();
    applyApplicationIdentity(app);
    installTitleBarStyler(app);
    const QString folder = dataFolder();
    installCrashHandler(folder.toStdWString(), kVersionText);
    if (QCoreApplication::arguments().contains(QStringLiteral("--crash-test")))
        raiseCrashTest();
    app.setStyleSheet(applicationStyleSheet());
    markStartStep(StartStep::QtUp);

    const QStringList arguments = QCoreApplication::arguments();
    int result = 0;
    if (arguments.size() > 1 && arguments.at(1) == QStringLiteral("--multiview")) {
        result = runMultiView(app, arguments);
    } else {
        const QString first = firstArgument(arguments);
        const bool another = isAnotherInstanceRunning();
        markStartStep(StartStep::InstanceChecked);
        if (another && handOffToRunningInstance(first)) {
            markStartStep(StartStep::HandOffSent);
            return 0;
        }
        result = runPlayer(app, folder, first);
    }
    // Jobs that still run drop their results from here on: the application object goes next.
    closeGuiGate();
    // An upload or update check still running is aborted and given a second to leave libcurl,
    // so none is inside it when the exit handlers run.
    platform::net::quit(std::chrono::seconds(1));
    return result;
}

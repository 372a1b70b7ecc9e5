// The program module's entry, run by the launch: identity, crash handler, options, then the
// player window (or the multi-view window) and the event loop, all on the GUI thread. The
// single-instance check was made by the launch before the module was loaded.
#include "app/startup/Startup.h"

#include "handover/GuiHandOver.h"
#include "i18n/Translate.h"
#include "playback/controller/OpenAhead.h"
#include "platform/net/Net.h"
#include "platform/text/Paths.h"
#include "platform/trace/StartupTrace.h"
#include "reports/CrashHandler.h"
#include "reports/CrashTest.h"
#include "tools/dialogs/MultiViewWindow.h"
#include "version/Version.h"
#include "window/main/MainWindow.h"
#include "window/main/WindowSettings.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QSettings>

#include <chrono>
#include <clocale>
#include <optional>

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

int runPlayer(QApplication& app, const QString& folder, const QString& first, const LaunchState& launch)
{
    // The first file is probed and its pictures begin to decode while the window is built; the
    // window's open of it takes that work.
    std::optional<OpenAhead> ahead;
    if (!first.isEmpty())
        ahead.emplace(platform::pathFromWide(first.toStdWString()),
                      QSettings().value(settingKeys::kHardware, true).toBool() ? 1 : 0);
    MainWindow window;
    markStartStep(StartStep::WindowConstructed);
    window.releaseInstanceLock = launch.releaseInstance;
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

extern "C" int corvelaneVideoProgram(int argc, char** argv, const LaunchState* launch)
{
    platform::trace::beginStartTrace(StartStep::ProgramLoaded);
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
    if (arguments.size() > 1 && arguments.at(1) == QStringLiteral("--multiview"))
        result = runMultiView(app, arguments);
    else
        result = runPlayer(app, folder, firstArgument(arguments), *launch);
    // Jobs that still run drop their results from here on: the application object goes next.
    closeGuiGate();
    // An upload or update check still running is aborted and given a second to leave libcurl,
    // so none is inside it when the exit handlers run.
    platform::net::quit(std::chrono::seconds(1));
    return result;
}

/*
 * Gives a window test process its own folders, settings and screen, and answers the modal dialogs
 * its tests open. prepareWindowTestProcess has to run before the QApplication is made, which reads
 * QT_QPA_PLATFORM, and before startWithFreshSettings. The folder it makes is kept in root(), and
 * the other paths lie below it. The modal helpers go through whenModalOpens, which polls from the
 * event loop and so must be armed before the call that opens the dialog.
 */
#include "tests/support/WindowTestKit.h"

#include "platform/audio/VirtualEndpoints.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace CorvelaneTest {

namespace {

// Empty until prepareWindowTestProcess has run, which is how a second call knows to do nothing.
std::filesystem::path& root()
{
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path makeFolder(const std::string& name, mode_t mode = 0755)
{
    const std::filesystem::path folder = root() / name;
    std::filesystem::create_directories(folder);
    // create_directories leaves the mode to the umask, so it is set explicitly; the runtime folder
    // has to be 0700, for its owner alone.
    chmod(folder.c_str(), mode);
    return folder;
}

void writeOffscreenScreens(const std::filesystem::path& file)
{
    // One screen at scale 1, so logical and device pixels are the same.
    std::ofstream out(file);
    out << R"({ "synchronousWindowSystemEvents": false, "windowFrameMargins": false, "screens": [ )"
        << R"({ "name": "Screen1920", "x": 0, "y": 0, "width": 1920, "height": 1080, )"
        << R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })";
}

}  // namespace

void prepareWindowTestProcess()
{
    if (!root().empty())
        return;
    // Short: local sockets live below it, and their paths hold at most 107 bytes.
    char pattern[] = "/tmp/cvw-XXXXXX";
    root() = mkdtemp(pattern);
    // One folder per test process: a run of the window suites would leave a thousand behind.
    std::atexit([] {
        // Registered after root() made its path, so it runs before that path is destroyed.
        std::error_code ignored;
        std::filesystem::remove_all(root(), ignored);
    });
    setenv("HOME", makeFolder("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", makeFolder("config").c_str(), 1);
    setenv("XDG_DATA_HOME", makeFolder("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", makeFolder("cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", makeFolder("runtime", 0700).c_str(), 1);
    setenv("CORVELANE_DATA_DIR", makeFolder("player-data").c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_NUMERIC", "C", 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A platform chosen by the caller, such as xcb, is left alone; unset or plain offscreen gets
    // the screen file.
    if (!platform || std::string(platform) == "offscreen") {
        const std::filesystem::path screens = root() / "screens.json";
        writeOffscreenScreens(screens);
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str(), 1);
    }
}

std::filesystem::path windowTestRoot() { return root(); }

void startWithFreshSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvelane"));
    QCoreApplication::setApplicationName(QStringLiteral("CorvelaneVideo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.2.0"));
    // Clears the settings stored under the names set above. Without the redirected XDG_CONFIG_HOME
    // these would be the user's own.
    QSettings().clear();
}

VirtualSound::VirtualSound()
{
    win::virtualaudio::Configuration configuration;
    configuration.endpoints.push_back(win::virtualaudio::standardEndpoint("{window-test}", "Window test speakers"));
    win::virtualaudio::install(configuration);
}

VirtualSound::~VirtualSound() { win::virtualaudio::uninstall(); }

// Returns at once; the action runs later, at most once, from the event loop, which a dialog's
// exec() keeps turning. A modal widget already open is taken at the first tick. If none appears
// within TIMEOUT_MS, the action is dropped without a failure.
void whenModalOpens(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto* timer = new QTimer(qApp);
    // Held by the connection, so a test that ends before the timer does leaves nothing behind.
    QElapsedTimer clock;
    clock.start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, clock, action, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && clock.elapsed() < timeoutMs)
            return;
        // Stopped before the action, which may run an event loop of its own and would otherwise be
        // called again by the next tick. The timer is still emitting, hence deleteLater.
        timer->stop();
        timer->deleteLater();
        if (modal)
            action(modal);
    });
    timer->start();
}

void clickInNextModal(const QString& text)
{
    // The whole text must match, with any & that marks a shortcut. Without a match the dialog
    // stays open.
    whenModalOpens([text](QWidget* dialog) {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == text) {
                button->click();
                return;
            }
    });
}

void escapeNextModal()
{
    whenModalOpens([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}

int threadCount()
{
    int count = 0;
    // Linux lists one entry per thread of the process here, the calling thread included.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

std::filesystem::path playerProgram()
{
    return std::filesystem::path(CORVELANE_BINARY_DIR) / "app" / "corvelane-video";
}

}  // namespace CorvelaneTest

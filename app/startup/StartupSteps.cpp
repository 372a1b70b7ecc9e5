// The application's identity, the meta types and the crash prompt's timer.
#include "app/startup/Startup.h"

#include "library/pages/Sidebar.h"
#include "library/pages/WelcomeView.h"
#include "playback/controller/PlaybackController.h"
#include "playback/settings/SoundSettings.h"
#include "render/settings/ImageSettings.h"
#include "render/settings/SubtitleAppearance.h"
#include "reports/prompt/CrashPrompt.h"
#include "version/Version.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

namespace CorvelaneVideo {

// Must run before the first default-constructed QSettings, which finds its storage by the
// organisation and application names set here; runPlayer reads one before it builds the window.
void applyApplicationIdentity(QApplication& app)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvelane"));
    QCoreApplication::setApplicationName(QStringLiteral("CorvelaneVideo"));
    QIcon icon;
    // The four sizes are those the icon drawing tool writes, so Qt can pick a close match instead
    // of scaling one picture for every use.
    for (const char* name : {":/icon-256.bmp", ":/icon-64.bmp", ":/icon-32.bmp", ":/icon-16.bmp"})
        icon.addFile(QString::fromLatin1(name));
    QGuiApplication::setWindowIcon(icon);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersionText));
    app.setStyle(QStringLiteral("Fusion"));
}

// A queued signal copies its arguments through the meta-type system, so these types have to be
// known before such a signal is sent. The names are fully qualified.
void registerMetaTypes()
{
    qRegisterMetaType<PlaybackController::State>("CorvelaneVideo::PlaybackController::State");
    qRegisterMetaType<SoundSettings>("CorvelaneVideo::SoundSettings");
    qRegisterMetaType<ImageSettings>("CorvelaneVideo::ImageSettings");
    qRegisterMetaType<SubtitleAppearance>("CorvelaneVideo::SubtitleAppearance");
    qRegisterMetaType<Sidebar::Page>("CorvelaneVideo::Sidebar::Page");
    qRegisterMetaType<Sidebar::Tool>("CorvelaneVideo::Sidebar::Tool");
    qRegisterMetaType<WelcomeView::Section>("CorvelaneVideo::WelcomeView::Section");
}

void scheduleCrashPrompt(QWidget* window, const QString& dataFolder, const std::wstring& report)
{
    if (report.empty())
        return;
    // The window is the timer's context object: if it is destroyed first, the lambda is dropped
    // and its raw pointer is not used. The folder and the report are captured by value because the
    // caller's report is a temporary, gone long before the 700 ms are over.
    QTimer::singleShot(700, window, [window, dataFolder, report] { showCrashPrompt(window, dataFolder, report); });
}

}  // namespace CorvelaneVideo

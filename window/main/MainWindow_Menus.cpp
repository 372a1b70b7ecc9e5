// The player's popup menus and the setters they lead to. Every menu is built afresh when it
// opens, so its check marks show the state of that moment, runs modally and is thrown away.
#include "window/main/MainWindow.h"

#include "i18n/Translate.h"
#include "library/pages/LibraryView.h"
#include "platform/window/WinWindow.h"
#include "render/settings/PicturePreset.h"
#include "render/widget/VideoRenderer.h"
#include "ui/controls/ControlBar.h"
#include "window/inspector/ImagePanel.h"
#include "window/inspector/Inspector.h"
#include "window/main/PlayerTables.h"
#include "window/main/WindowSettings.h"
#include "ui/texts/MediaNames.h"
#include "ui/theme/ThemedDialogs.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include <array>
#include <cmath>
#include <functional>

namespace CorvelaneVideo {

namespace {

constexpr int kMenuGap = 6;
constexpr char16_t kMainWindowProperty[] = u"CorvelaneVideo.MainWindow";
constexpr int kOsdMs = 1800;

// The code is compared with and stored in the settings; the name is UTF-8 and is shown as it
// stands.
struct LanguageRow {
    const char* code;
    const char* name;  // in its own language, never translated
};

constexpr std::array<LanguageRow, 6> kInterfaceLanguages{{
    {"en", "English"},
    {"uk", "Українська"},
    {"pl", "Polski"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
}};

// Unlike a LanguageRow's name, the text here goes through ui() before it is shown.
struct ValueRow {
    const char* code;
    const char* text;
};

constexpr std::array<ValueRow, 6> kSubtitleLanguages{{
    {"rus", "Russian"},
    {"eng", "English"},
    {"ukr", "Ukrainian"},
    {"deu", "Deutsch"},
    {"fra", "Français"},
    {"spa", "Español"},
}};

// The position in this table is the seek mode itself, given to the controller and written to the
// settings. Reordering the rows would change what an already stored number selects.
constexpr std::array<const char*, 3> kSeekModes{"Automatic (fast on network drives)", "Exact (to the time asked for)",
                                                "Fast (to the key frame before it)"};

// The texts are read as UTF-8 because some hold characters beyond ASCII, such as "…" in the menu
// entries.
QString ui(const char* text) { return translateUi(QString::fromUtf8(text)); }

// Listens to triggered, not toggled, so setting the initial check mark does not run the callback.
// The menu is the connection's context, so the callback goes when the menu does. With a group the
// entries exclude each other; with null each check mark stands alone.
QAction* addChoice(QMenu& menu, const QString& text, bool checked, QActionGroup* group, std::function<void()> chosen)
{
    QAction* action = menu.addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    if (group)
        group->addAction(action);
    QObject::connect(action, &QAction::triggered, &menu, std::move(chosen));
    return action;
}

QAction* addEntry(QMenu& menu, const QString& text, std::function<void()> chosen)
{
    QAction* action = menu.addAction(text);
    QObject::connect(action, &QAction::triggered, &menu, std::move(chosen));
    return action;
}

}  // namespace

// The button's top-left corner on the screen. In full screen the control bar is drawn over the
// picture, not shown as a widget: its place on the renderer gives the corner.
QPoint MainWindow::menuAnchor(QWidget* button)
{
    // The button's position is relative to its parent, so the bar's corner within the renderer is
    // added before mapping to the screen.
    if (fullScreen)
        return renderer->mapToGlobal(button->pos() + overlayBarRect.topLeft());
    return button->mapToGlobal(QPoint(0, 0));
}

// Blocks until the menu closes, which lets callers keep the menu, and what its callbacks refer to,
// on the stack. The menu must be filled before the call, as its size sets its place.
void MainWindow::runMenuAbove(QMenu& menu, QWidget* button, bool centred)
{
    const QPoint anchor = menuAnchor(button);
    // The style sheet's fonts and paddings count only once the menu is polished.
    menu.ensurePolished();
    const QSize size = menu.sizeHint();
    // For a button 40 wide at x 400 and a menu 120 wide, centred gives 400 + 20 - 60 = 360, and
    // otherwise the right edges line up at 400 + 40 - 120 = 320. With the button at y 700 and a
    // menu 200 high, the top lands at 700 - 200 - 6 = 494.
    const int x = centred ? anchor.x() + button->width() / 2 - size.width() / 2 : anchor.x() + button->width() - size.width();
    menu.exec(QPoint(x, anchor.y() - size.height() - kMenuGap));
}

void MainWindow::chooseSpeed(double speed)
{
    controller->setSpeed(speed);
    showMessage(ui("Speed ") + speedText(speed), kOsdMs);
}

void MainWindow::addSpeedEntries(QMenu& menu)
{
    auto* group = new QActionGroup(&menu);
    // Speeds are doubles, so they are matched within a tolerance. A speed between two steps, such
    // as 1.1, leaves every entry unchecked.
    for (const double speed : kSpeedSteps)
        addChoice(menu, speedText(speed), std::abs(controller->speed - speed) < 1e-9, group, [this, speed] { chooseSpeed(speed); });
}

void MainWindow::showSpeedMenu()
{
    QMenu menu(this);
    addSpeedEntries(menu);
    runMenuAbove(menu, controlBar->speedButton(), true);
}

void MainWindow::showSubtitleMenu()
{
    QMenu menu(this);
    // A negative id means that no subtitles are selected; "Off" both shows that state and asks for
    // it with -1.
    const std::int32_t current = controller->selectedSubtitleTrack;
    addChoice(menu, ui("Off"), current < 0, nullptr, [this] { controller->selectSubtitleTrack(-1); });
    for (const SubtitleTrackInfo& track : controller->subtitleTracks()) {
        // The id is copied because the callback runs later, from the open menu, when the loop's
        // track reference is gone.
        const std::int32_t id = track.id;
        QAction* action = addChoice(menu, subtitleTrackText(track), id == current, nullptr, [this, id] {
            controller->selectSubtitleTrack(id);
        });
        // Tracks that cannot be used stay in the list, greyed out, so the user still sees that the
        // file has them.
        action->setEnabled(track.usable);
    }
    menu.addSeparator();
    addEntry(menu, ui("Open a subtitle file…"), [this] { openSubtitleFile(); });
    addEntry(menu, ui("Subtitle style…"), [this] { toggleSubtitlePanel(); });
    menu.addSeparator();
    const double delay = controller->subtitleDelay;
    // A disabled entry used as a label. The sign is put in separately from the absolute value so
    // that zero and later delays get a plus: 0.0 reads "+0.0" and -0.3 reads "-0.3".
    menu.addAction(ui("Delay: %1%2 s")
                       .arg(delay >= 0.0 ? QStringLiteral("+") : QStringLiteral("-"))
                       .arg(QString::number(std::abs(delay), 'f', 1)))
        ->setEnabled(false);
    addEntry(menu, ui("Earlier by 0.1 s  (Z)"), [this] { shiftSubtitleDelay(-0.1); });
    addEntry(menu, ui("Later by 0.1 s  (X)"), [this] { shiftSubtitleDelay(+0.1); });
    addEntry(menu, ui("Reset the delay"), [this] { controller->setSubtitleDelay(0.0); });
    runMenuAbove(menu, controlBar->subtitlesButton(), false);
}

// The picture page's settings read afresh, changed, matched to their preset again, then shown
// on the page and applied.
void MainWindow::changePictureSettings(const std::function<void(ImageSettings&)>& change)
{
    ImageSettings settings = imagePanel->settings();
    change(settings);
    // Must follow the change: the preset is worked out from the values, so one matched earlier
    // would describe the old picture.
    settings.preset = matchPicturePreset(settings);
    imagePanel->setSettings(settings);
    setImageSettings(settings);
}

void MainWindow::applyPictureScale(const PictureModeRow& row)
{
    // Capturing the row by reference is enough, as the change is called before
    // changePictureSettings returns.
    changePictureSettings([&row](ImageSettings& settings) { settings.scale = row.mode; });
    showMessage(ui(row.osdText), kOsdMs);
}

void MainWindow::setAspectRatio(const AspectRatioRow& row)
{
    changePictureSettings([&row](ImageSettings& settings) { settings.aspect = row.value; });
    // The row with value 0 holds a whole sentence to translate; the others hold only a ratio,
    // which gets a translated prefix, as in "Aspect ratio 16:9".
    showMessage(row.value != 0.0 ? ui("Aspect ratio ") + QString::fromUtf8(row.text) : ui(row.text), kOsdMs);
}

void MainWindow::showFormatMenu()
{
    // This copy only sets the check marks; a choice goes through changePictureSettings, which
    // reads the panel again.
    const ImageSettings settings = imagePanel->settings();
    QMenu menu(this);
    auto* modes = new QActionGroup(&menu);
    // The callbacks may keep references to the rows because the tables are constants that live as
    // long as the program.
    for (const PictureModeRow& row : kPictureModes)
        addChoice(menu, ui(row.menuText), settings.scale == row.mode, modes, [this, &row] { applyPictureScale(row); });
    menu.addSeparator();
    auto* ratios = new QActionGroup(&menu);
    for (const AspectRatioRow& row : kAspectRatios) {
        const QString text = row.value == 0.0 ? ui(row.text) : ui("Aspect ratio ") + QString::fromUtf8(row.text);
        // The tolerance absorbs rounding yet keeps the closest rows apart: 21:9 is about 2.3333
        // and 2.35:1 is 2.35, some 0.017 from each other.
        addChoice(menu, text, std::abs(settings.aspect - row.value) < 1e-6, ratios, [this, &row] { setAspectRatio(row); });
    }
    menu.addSeparator();
    addEntry(menu, ui("More in the Video panel…  (V)"), [this] { togglePicturePanel(); });
    runMenuAbove(menu, controlBar->formatButton(), true);
}

void MainWindow::showAudioTrackMenu()
{
    QMenu menu(this);
    auto* group = new QActionGroup(&menu);
    for (const StreamInfo& stream : controller->mediaInfo.streams) {
        if (stream.kind != StreamKind::Audio)
            continue;
        // Streams of other kinds are skipped, so an entry's place in the menu is not its stream
        // number; the stream's own index is what gets selected.
        const std::int32_t index = stream.index;
        addChoice(menu, audioTrackText(stream), index == controller->audioStream, group, [this, index] {
            controller->selectAudioStream(index);
        });
    }
    // With no audio stream there is nothing to choose, so no empty popup opens.
    if (menu.isEmpty())
        return;
    runMenuAbove(menu, controlBar->audioTracksButton(), false);
}

void MainWindow::setSeekStep(int seconds)
{
    seekStep = seconds;
    QSettings().setValue(settingKeys::kSeekStep, seconds);
    showMessage(ui("Seek step: %1 s").arg(seconds), kOsdMs);
}

// Stores the preference for later starts and hands it to the running controller; it does not
// itself switch the current track.
void MainWindow::setSubtitleLanguage(const QString& code)
{
    QSettings().setValue(settingKeys::kSubtitleLanguage, code);
    controller->preferredSubtitleLanguage = code.toStdString();
}

void MainWindow::setInterfaceLanguage(const QString& code)
{
    // Only codes from the table are accepted; an unknown one changes neither the running language
    // nor the stored one.
    for (const LanguageRow& row : kInterfaceLanguages) {
        if (code == QLatin1String(row.code)) {
            uiLanguage() = code;
            QSettings().setValue(QStringLiteral("ui/language"), code);
            return;
        }
    }
}

void MainWindow::openSubtitleFile()
{
    const QString path = QFileDialog::getOpenFileName(this, ui("Subtitle file"), QString(),
                                                      ui("Subtitles (*.srt *.ass *.ssa *.vtt *.sub *.idx);;All files (*.*)"));
    // Cancelling the file dialog gives an empty path.
    if (path.isEmpty())
        return;
    std::string error;
    if (!controller->addSubtitleFile(path.toStdWString(), error))
        showError(QString::fromStdString(error));
    else
        refreshTrackLists();
}

// The language callback keeps a reference to languageChanged and sets it while the menu is open,
// so the caller's variable must outlive the menu.
void MainWindow::addSettingsEntries(QMenu& menu, bool& languageChanged)
{
    QMenu* languages = menu.addMenu(ui("Interface language"));
    auto* languageGroup = new QActionGroup(languages);
    const QString current = uiLanguage();
    for (const LanguageRow& row : kInterfaceLanguages) {
        const QString code = QString::fromLatin1(row.code);
        addChoice(*languages, QString::fromUtf8(row.name), code == current, languageGroup, [this, code, current, &languageChanged] {
            // Clicking the entry already checked in an exclusive group still emits triggered;
            // without this test it would lead to a needless question about restarting.
            if (code == current)
                return;
            setInterfaceLanguage(code);
            languageChanged = true;
        });
    }
    menu.addSeparator();
    addChoice(menu, ui("Hardware decoding"), controller->hardwareDecoding, nullptr, [this] { toggleHardwareDecoding(); });
    addChoice(menu, ui("TV / remote mode"), tvMode, nullptr, [this] {
        tvMode = !tvMode;
        libraryView->setLargeCards(tvMode);
        QSettings().setValue(settingKeys::kTvMode, tvMode);
    });
    QMenu* seeking = menu.addMenu(ui("Seeking"));
    auto* seekGroup = new QActionGroup(seeking);
    for (int mode = 0; mode < static_cast<int>(kSeekModes.size()); ++mode) {
        addChoice(*seeking, ui(kSeekModes[static_cast<std::size_t>(mode)]), controller->seekMode == mode, seekGroup, [this, mode] {
            controller->seekMode = mode;
            QSettings().setValue(settingKeys::kSeekMode, mode);
        });
    }
    QMenu* subtitles = menu.addMenu(ui("Default subtitle language"));
    // The default counts only until a language has been stored. A stored code that is not in the
    // table leaves all entries unchecked.
    const QString stored = QSettings().value(settingKeys::kSubtitleLanguage, translateUi(QStringLiteral("eng"))).toString();
    for (const ValueRow& row : kSubtitleLanguages) {
        const QString code = QString::fromLatin1(row.code);
        addChoice(*subtitles, ui(row.text), code == stored, nullptr, [this, code] { setSubtitleLanguage(code); });
    }
    menu.addSeparator();
    const bool offers = QSettings().value(settingKeys::kReportOffers, true).toBool();
    // The callback writes the opposite of the value read when the menu was built, the one its
    // check mark shows. With nothing stored that value is true, so the first click stores false.
    addChoice(menu, ui("Offer to send a report when something goes wrong"), offers, nullptr,
              [offers] { QSettings().setValue(settingKeys::kReportOffers, !offers); });
    const bool automatic = QSettings().value(settingKeys::kAutomaticUpdates, true).toBool();
    addChoice(menu, ui("Automatically check for updates"), automatic, nullptr,
              [automatic] { QSettings().setValue(settingKeys::kAutomaticUpdates, !automatic); });
    addEntry(menu, ui("Check for updates…"), [this] { checkForUpdates(false); });
    addEntry(menu, ui("Send a report about a problem…"), [this] { openReportDialog(ui("sent by the user"), QString()); });
}

void MainWindow::showSettingsMenu()
{
    // Declared outside the inner block, because the menu's callback writes to it and it is read
    // after the menu is gone. The block destroys the menu before the question appears.
    bool languageChanged = false;
    {
        QMenu menu(this);
        addSettingsEntries(menu, languageChanged);
        menu.exec(settingsButton->mapToGlobal(QPoint(0, settingsButton->height())));
    }
    if (!languageChanged)
        return;
    const int answer = showMessageDialog(this, ui("Interface language"),
                                         ui("To apply the interface language, restart the player now? Current playback will stop."),
                                         QString(), {ui("Restart now"), ui("Later")}, -1, -1);
    // Answer 0 is the first button, "Restart now". With another answer the player runs on, and the
    // language is already stored for the next start.
    if (answer == 0)
        restartPlayer();
}

// Gives up the marks of a running player, the window property and the instance lock, and must run
// before the new process starts.
void MainWindow::stepAsideForRestart()
{
    closing = true;
    win::RemovePropW(reinterpret_cast<win::HWND>(internalWinId()), kMainWindowProperty);
    if (releaseInstanceLock)
        releaseInstanceLock();
}

void MainWindow::restartPlayer()
{
    // The new process must find no running player, or it would hand its start to this one.
    stepAsideForRestart();
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program's own path, which startDetached receives separately; left
    // in, it would reach the new player as an extra argument.
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments, QString())) {
        // Nothing took over: this window stays, and a later start runs a player of its own.
        showError(ui("The player could not be restarted."));
        return;
    }
    // Reached only once the new process has started, so a failed start does not close the window.
    close();
}

}  // namespace CorvelaneVideo

/*
 * Checks on a real screen that a quick colour repaints an SRT cue, whether the cue comes from the
 * video's own track or from a file picked in the dialog. The film is paused, the cue is awaited in
 * white, a colour button is clicked, and the pixels in the lower half of the picture are counted
 * again. Counting uses grabs of the whole screen, so the window must stay uncovered.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "render/widget/VideoRenderer.h"
#include "window/inspector/SubtitlePanel.h"
#include "window/main/MainWindow.h"
#include "ui/theme/StyleSheet.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

// How an SRT reaches the picture: as the video's own track, or as a file the user opens.
enum class SrtSource { Track, OpenedFile };

// The two are counted independently, so when white itself is the colour asked for, one pixel can
// add to both.
struct Counts {
    int colour = 0;
    int white = 0;
};

bool near(QRgb pixel, QRgb want, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(want)) <= tolerance && std::abs(qGreen(pixel) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(want)) <= tolerance;
}

class SubtitleScreens : public ::testing::TestWithParam<SrtSource> {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        qApp->setStyle(QStringLiteral("Fusion"));
        qApp->setStyleSheet(applicationStyleSheet());
        window = std::make_unique<MainWindow>();
        window->move(0, 0);
        window->resize(1180, 720);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->width() == 1180; }, 5000));
    }
    void TearDown() override
    {
        window.reset();
        qApp->setStyleSheet(QString());
    }

    QImage screen() const
    {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    }

    void save(const QImage& image, const std::string& name) const
    {
        const QString folder = QStringLiteral(CORVELANE_BINARY_DIR "/test-artifacts/window");
        QDir().mkpath(folder);
        image.save(folder + "/" + QString::fromStdString(name) + ".png");
    }

    // Pixels of COLOUR and of white in the lower half of the picture, where the cue stands.
    Counts count(const QImage& image, QRgb colour) const
    {
        // The grab is in screen coordinates, so the picture's corner is the offset. With a height
        // of 600, rows 300 to 599 below it are read.
        const QPoint origin = window->renderer->mapToGlobal(QPoint(0, 0));
        const int w = window->renderer->width();
        const int h = window->renderer->height();
        Counts counts;
        for (int y = origin.y() + h / 2; y < origin.y() + h; ++y) {
            for (int x = origin.x(); x < origin.x() + w; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Each comparison adds 0 or 1. White has its own fixed limit, above 235 in every
                // channel, whatever the colour asked for.
                counts.colour += near(pixel, colour, 24);
                counts.white += qRed(pixel) > 235 && qGreen(pixel) > 235 && qBlue(pixel) > 235;
            }
        }
        return counts;
    }

    void openSubtitleFileAsAUser(const std::filesystem::path& file)
    {
        // Armed first, because openSubtitleFile does not return while its file dialog is open. The
        // timer rejects a dialog that did not accept the name within a second, so the test fails
        // instead of hanging.
        CorvelaneTest::whenModalOpens([file](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(files, nullptr);
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(file.string()));
            QMetaObject::invokeMethod(files, "accept");
            QTimer::singleShot(1000, files, [files] { files->reject(); });
        });
        window->openSubtitleFile();
    }

    std::unique_ptr<MainWindow> window;
};

}  // namespace

// FFmpeg gives an SRT track's cues as ASS events in its default white style; they are plain
// text all the same, so the quick colour paints them as it paints the same file opened by hand.
TEST_P(SubtitleScreens, TheQuickColourPaintsAnSrtCue)
{
    ASSERT_TRUE(window->openFile(QString::fromStdString(CorvelaneTest::fixture("subtitles/grey-srt.mkv").string())));
    // Keeps the cue on the picture during waits that can add up to 15 s.
    window->controller->pause();
    if (GetParam() == SrtSource::Track) {
        ASSERT_TRUE(window->controller->selectSubtitleTrack(1));
    } else {
        openSubtitleFileAsAUser(CorvelaneTest::testData("subtitles/colour.srt"));
        // An opened file is expected to be numbered from 1000 up, which shows that it, and not the
        // video's own track, is selected.
        ASSERT_GE(window->controller->selectedSubtitleTrack, 1000);
    }
    // White first: the cue is on the picture before its colour changes.
    QImage image;
    // The lambda also stores the grab it counted, so image holds the latest one when the wait
    // ends.
    ASSERT_TRUE(waitUntil([&] { return count(image = screen(), qRgb(255, 255, 255)).white > 50; }, 10000));

    // The colour and the button are joined only by their index, so both lists must keep the same
    // order.
    const QRgb green = SubtitlePanel::quickColours[3];
    window->subtitlePanel->quickColourButtons[3]->click();
    // Not asserted here, so that the picture is saved for a failed case too.
    const bool painted = waitUntil([&] { return count(image = screen(), green).colour > 50; }, 5000);
    const std::string name = GetParam() == SrtSource::Track ? "srt-track-green" : "srt-file-green";
    save(image, name);
    const Counts counts = count(image, green);
    EXPECT_TRUE(painted) << name << ": " << counts.colour << " green, " << counts.white << " white pixels";
    // Green alone is not enough: white left over would mean that the old cue is still drawn, in
    // part or beneath the new one.
    EXPECT_LT(counts.white, 5) << name;
}

INSTANTIATE_TEST_SUITE_P(BothWaysIn, SubtitleScreens, ::testing::Values(SrtSource::Track, SrtSource::OpenedFile),
                         [](const auto& info) { return info.param == SrtSource::Track ? "Track" : "OpenedFile"; });

#include "render/widget/VideoRenderer.h"

#include "media/decoder/VideoDecoder.h"
#include "platform/gpu/TestSeam.h"
#include "render/overlay/OverlayImage.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestFrames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace CorvelaneVideo;
using namespace platform::seam;

namespace {

const CorvelaneTest::Ycc white{235, 128, 128};
const CorvelaneTest::Ycc black{16, 128, 128};

void settle(int milliseconds = 50)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

win::HWND windowOf(const QWidget& widget)
{
    return reinterpret_cast<win::HWND>(widget.winId());
}

// The green channel of the back buffer at X, Y.
int greenAt(const QWidget& widget, int x, int y)
{
    const auto image = readBackBuffer(windowOf(widget));
    if (!image || static_cast<std::size_t>((y * image->width + x) * 4 + 1) >= image->bytes.size())
        return -1;
    return image->bytes[(static_cast<std::size_t>(y) * image->width + x) * 4 + 1];
}

long presentsOf(const QWidget& widget)
{
    const auto chain = swapChainOf(windowOf(widget));
    return chain ? chain->presents : -1;
}

long logCount(const std::string& prefix)
{
    const auto log = gpuCallLog();
    return std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

class Renderer : public ::testing::Test {
protected:
    void SetUp() override { resetGpuSeam(); }
    void TearDown() override
    {
        settle(10);
        EXPECT_EQ(liveGpuObjects(), 0);
        EXPECT_EQ(gpuMisuseCount(), 0);
        resetGpuSeam();
    }
};

TEST(RendererOutputSize, DevicePixelsTruncatedAndAtLeastOne)
{
    EXPECT_EQ(rendererOutputSize(0, 0, 1.0), QSize(1, 1));
    EXPECT_EQ(rendererOutputSize(101, 51, 1.5), QSize(151, 76));
    EXPECT_EQ(rendererOutputSize(640, 360, 2.0), QSize(1280, 720));
    EXPECT_EQ(rendererOutputSize(3, 3, 0.25), QSize(1, 1));
}

TEST_F(Renderer, FirstShowIsBlackAndLaterShowsRedraw)
{
    {
        VideoRenderer renderer;
        renderer.resize(320, 180);
        EXPECT_EQ(renderer.minimumSize(), QSize(160, 90));
        renderer.show();
        settle();
        ASSERT_GE(presentsOf(renderer), 1);
        EXPECT_EQ(greenAt(renderer, 160, 90), 0);
        EXPECT_EQ(readBackBuffer(windowOf(renderer))->width, static_cast<unsigned>(renderer.outputSize().width()));

        renderer.presentFrame(CorvelaneTest::uniformFrame(32, 18, white));
        EXPECT_EQ(greenAt(renderer, 160, 90), 255);
        renderer.hide();
        settle();
        renderer.clearPicture();  // hidden, yet the presenter exists
        EXPECT_EQ(greenAt(renderer, 160, 90), 0);
        renderer.presentFrame(CorvelaneTest::uniformFrame(32, 18, white));
        renderer.show();
        settle();
        EXPECT_EQ(greenAt(renderer, 160, 90), 255);  // redrawn, not cleared
    }
}

TEST_F(Renderer, AFailedCreationIsTriedOnceOverSeveralShows)
{
    setGpuCallLog(true);
    failGpuCalls("D3D11CreateDevice", 2);
    {
        VideoRenderer renderer;
        renderer.resize(320, 180);
        renderer.show();
        settle();
        renderer.presentFrame(CorvelaneTest::uniformFrame(32, 18, white));
        renderer.hide();
        renderer.show();
        settle();
        renderer.setImageSettings(ImageSettings{});
        renderer.clearPicture();
        renderer.resize(400, 200);
        settle();
        renderer.update();
        settle();
        EXPECT_EQ(logCount("D3D11CreateDevice HARDWARE"), 1);
        EXPECT_EQ(logCount("D3D11CreateDevice WARP"), 1);
        EXPECT_FALSE(swapChainOf(windowOf(renderer)));
    }
}

TEST_F(Renderer, HiddenCallsAreDroppedExceptTheSettings)
{
    setGpuCallLog(true);
    {
        VideoRenderer renderer;
        renderer.resize(320, 180);
        renderer.presentFrame(CorvelaneTest::uniformFrame(32, 18, white));
        OverlayImage red;
        red.width = 10;
        red.height = 10;
        for (int i = 0; i < 100; ++i)
            red.pixels.insert(red.pixels.end(), {0, 0, 255, 255});
        renderer.setOverlay(&red, 0, 0);
        ImageSettings mirrored;
        mirrored.mirrorH = true;
        renderer.setImageSettings(mirrored);
        EXPECT_EQ(logCount("D3D11CreateDevice"), 0);

        renderer.show();
        settle();
        EXPECT_EQ(greenAt(renderer, 160, 90), 0);  // the first show presents black
        const CorvelaneTest::Ycc halves[4] = {black, white, black, white};
        renderer.presentFrame(CorvelaneTest::quadrantFrame(32, 18, halves));
        EXPECT_EQ(greenAt(renderer, 40, 90), 255);   // mirrored: white on the left
        EXPECT_EQ(greenAt(renderer, 280, 90), 0);
        EXPECT_EQ(greenAt(renderer, 2, 2), 255);     // and no overlay
    }
}

TEST_F(Renderer, PaintingBeforeTheFirstPictureDrawsNothingAndResizeFollowsTheWidget)
{
    {
        VideoRenderer renderer;
        renderer.resize(320, 180);
        renderer.show();
        settle();
        const long shown = presentsOf(renderer);
        renderer.repaint();
        EXPECT_EQ(presentsOf(renderer), shown);

        renderer.presentFrame(CorvelaneTest::uniformFrame(32, 18, white));
        renderer.resize(480, 180);
        settle();
        const auto image = readBackBuffer(windowOf(renderer));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, static_cast<unsigned>(renderer.outputSize().width()));
        EXPECT_EQ(image->height, static_cast<unsigned>(renderer.outputSize().height()));
        EXPECT_EQ(greenAt(renderer, 240, 90), 255);
        EXPECT_EQ(greenAt(renderer, 20, 90), 0);  // bars beside the 16:9 picture
    }
}

// The sum of the screen's red, green and blue where the widget's centre lies.
int screenBrightnessAt(const QWidget& widget)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QRgb pixel = screen.pixel(widget.mapToGlobal(widget.rect().center()));
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// A window that shows no picture yet is black on the screen, though its first present came before
// it was mapped over a white one, and again once a window that covered it goes away: a swap
// chain's window keeps its last present, and the presenter redraws only a picture it keeps.
TEST_F(Renderer, WithoutAPictureTheWindowIsBlackOnTheScreen)
{
    const auto white = [](QWidget& window) {
        window.setStyleSheet(QStringLiteral("QWidget { background: #ffffff; }"));
        window.setGeometry(0, 0, 640, 400);
        window.show();
        settle(300);
    };
    QWidget backdrop;
    white(backdrop);
    {
        VideoRenderer renderer;
        renderer.setGeometry(100, 100, 320, 180);
        renderer.show();
        settle(300);
        EXPECT_LE(screenBrightnessAt(renderer), 24) << "after the first show";
        {
            QWidget cover;
            white(cover);
        }
        settle(300);
        EXPECT_LE(screenBrightnessAt(renderer), 24) << "after a cover went away";
    }
}

// The clip's picture at 1 s, decoded by the program's own decoder.
std::shared_ptr<VideoFrame> pictureAtOneSecond(const std::filesystem::path& clip)
{
    VideoDecoder decoder;
    std::string error;
    if (!decoder.open(clip, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    decoder.seek(1.0);
    decoder.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto frame = decoder.frontFrame()) {
            decoder.stop();
            return frame;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no picture decoded";
    return nullptr;
}

double meanAbsoluteDifference(const std::string& reference, const std::vector<std::uint8_t>& bgra)
{
    if (reference.size() != bgra.size() || bgra.empty())
        return 1e9;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < bgra.size(); ++i) {
        if (i % 4 == 3)
            continue;
        sum += std::abs(static_cast<int>(static_cast<std::uint8_t>(reference[i])) - bgra[i]);
        ++count;
    }
    return sum / count;
}

// The X window shows the last picture presented, however quickly the pictures came and across
// size changes: the shared memory a put reads is not filled again before the server is done.
TEST_F(Renderer, TheWindowShowsTheLastOfQuickPictures)
{
    VideoRenderer renderer;
    renderer.move(0, 0);
    renderer.resize(320, 180);
    renderer.show();
    settle(200);
    const VideoFrame light = CorvelaneTest::uniformFrame(64, 36, white);
    const VideoFrame dark = CorvelaneTest::uniformFrame(64, 36, black);
    QScreen* screen = QGuiApplication::primaryScreen();
    for (int round = 0; round < 6; ++round) {
        if (round == 3)
            renderer.resize(400, 240);
        settle(50);
        const bool endsLight = round % 2 == 0;
        for (int i = 0; i < 21; ++i)
            renderer.presentFrame((i % 2 == 0) == endsLight ? light : dark);
        const QPoint centre = renderer.mapToGlobal(QPoint(renderer.width() / 2, renderer.height() / 2));
        int green = -1;
        for (int attempt = 0; attempt < 20 && green != (endsLight ? 255 : 0); ++attempt) {
            settle(20);
            green = qGreen(screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixel(0, 0));
        }
        EXPECT_EQ(green, endsLight ? 255 : 0) << "round " << round;
    }
}

TEST_F(Renderer, PausedPictureMatchesFfmpegOnScreen)
{
    const auto clip = CorvelaneTest::fixture("renderer/testsrc709.mkv");
    const std::shared_ptr<VideoFrame> frame = pictureAtOneSecond(clip);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->matrix, VideoFrame::MatrixBt709);
    const CorvelaneTest::CommandResult reference = CorvelaneTest::runCommand(
        "ffmpeg -v error -ss 1 -i " + CorvelaneTest::shellQuote(clip.string()) +
        " -frames:v 1 -s 1280x720 -pix_fmt bgra -f rawvideo -");
    ASSERT_EQ(reference.exitCode, 0);
    {
        VideoRenderer renderer;
        renderer.move(0, 0);
        renderer.resize(1280, 720);
        renderer.show();
        settle(200);
        ASSERT_EQ(renderer.outputSize(), QSize(1280, 720));
        renderer.presentFrame(*frame);
        const auto image = readBackBuffer(windowOf(renderer));
        ASSERT_TRUE(image);
        EXPECT_LT(meanAbsoluteDifference(reference.output, image->bytes), 2.0);

        // What reached the X window: the screen's pixels where the widget lies.
        const QPoint origin = renderer.mapToGlobal(QPoint(0, 0));
        const char* display = std::getenv("DISPLAY");
        ASSERT_TRUE(display);
        double onScreen = 1e9;
        for (int attempt = 0; attempt < 20 && onScreen >= 2.0; ++attempt) {
            renderer.update();
            settle(50);
            const CorvelaneTest::CommandResult grab = CorvelaneTest::runCommand(
                "ffmpeg -v error -f x11grab -video_size 1280x720 -i " + std::string(display) + "+" +
                std::to_string(origin.x()) + "," + std::to_string(origin.y()) +
                " -frames:v 1 -pix_fmt bgra -f rawvideo -");
            onScreen = meanAbsoluteDifference(reference.output, image->bytes) < 2.0 && grab.exitCode == 0
                           ? meanAbsoluteDifference(reference.output,
                                                    std::vector<std::uint8_t>(grab.output.begin(), grab.output.end()))
                           : 1e9;
        }
        EXPECT_LT(onScreen, 2.0);
    }
}

}  // namespace

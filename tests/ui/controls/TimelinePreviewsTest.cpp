/*
 * Checks the pictures that a worker reads from a video for points on its timeline. setSource names
 * the file and its duration, setHint asks for the picture at a time, and after the ready signal
 * image returns it from the cache; a null image means there is none. Times are grouped into
 * buckets that share one picture. The tests wait with events running, because results come back on
 * the GUI thread, and slow the reads down through the file seam so that a change of source meets a
 * busy worker.
 */
#include "ui/controls/TimelinePreviews.h"

#include "platform/files/TestSeam.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

constexpr int kPictureWait = 15000;

QString keysClip()
{
    return QString::fromStdString(CorvelaneTest::fixture("controls/keys.mkv").string());
}

QString lightClip()
{
    return QString::fromStdString(CorvelaneTest::fixture("controls/light.mkv").string());
}

// The 10 s stretch of keys.mkv a picture shows (its luma is 40 + 25 per stretch, limited range),
// or -1 for anything else (light.mkv's luma 200 among them).
int stretchOf(const QImage& picture)
{
    const int red = qRed(picture.pixel(picture.width() / 2, picture.height() / 2));
    // Turns the full-range red back into limited-range luma. Stretch 3 has luma 40 + 3 * 25 = 115,
    // which is shown as red 115; that gives 114.8 here, then 2.99, rounded to 3. Luma 200 would
    // give 6.4 and is turned away.
    const double luma = red * 219.0 / 255.0 + 16.0;
    const double stretch = (luma - 40.0) / 25.0;
    return stretch < -0.5 || stretch > 5.5 ? -1 : static_cast<int>(std::lround(stretch));
}

bool lightPicture(const QImage& picture)
{
    // Luma 200 is shown as red 214, while the brightest stretch of keys.mkv, luma 165, reaches
    // only about 174, so 195 tells the two clips apart.
    return !picture.isNull() && qRed(picture.pixel(picture.width() / 2, picture.height() / 2)) > 195;
}

// Open descriptors of this process that name FILE.
int openHandlesOf(const QString& file)
{
    int count = 0;
    std::error_code ec;
    // The links under /proc/self/fd hold resolved paths, so the wanted path is resolved too before
    // the two are compared.
    const std::filesystem::path wanted = std::filesystem::canonical(file.toStdString(), ec);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        // A descriptor may be closed by another thread between listing and reading; its own error
        // code keeps that from throwing or ending the count.
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == wanted)
            ++count;
    }
    return count;
}

// Returns a null picture when the time runs out, so callers check the result.
QImage waitForImage(TimelinePreviews& previews, double seconds)
{
    QImage picture;
    waitUntil([&] { return !(picture = previews.image(seconds)).isNull(); }, kPictureWait);
    return picture;
}

class TimelinePreviewsTest : public ::testing::Test {
protected:
    // The seam's settings belong to the process, so a slow share left behind would slow the tests
    // that follow.
    void TearDown() override { platform::seam::resetFileSeam(); }

    // The clips as if on a slow share: only files on a share are read through the file layer.
    static void slowShare(std::chrono::milliseconds perRead)
    {
        platform::seam::setRemoteRoot(CorvelaneTest::fixture("controls/keys.mkv").parent_path());
        platform::seam::slowReadsOf(keysClip().toStdString(), perRead);
    }
};

}  // namespace

struct StepCase {
    double duration;
    double step;
};

class TimelinePreviewsStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TimelinePreviewsStep, BucketLengthFollowsTheDuration)
{
    EXPECT_DOUBLE_EQ(TimelinePreviews::stepFor(GetParam().duration), GetParam().step);
}

// The rows fit duration / 300 held between 2 and 20 seconds: 3000 gives 10, and 7200 would give 24
// but stops at 20. Durations that are negative, infinite or not a number get the shortest step.
INSTANTIATE_TEST_SUITE_P(TimelinePreviews, TimelinePreviewsStep,
                         ::testing::Values(StepCase{-5, 2}, StepCase{0, 2}, StepCase{600, 2}, StepCase{3000, 10},
                                           StepCase{6000, 20}, StepCase{7200, 20},
                                           StepCase{std::nan(""), 2}, StepCase{HUGE_VAL, 2}));

TEST_F(TimelinePreviewsTest, OneBucketSharesTheKeyFrameAtItsMiddle)
{
    TimelinePreviews previews;
    QSignalSpy ready(&previews, &TimelinePreviews::ready);
    previews.setSource(keysClip(), 6000);  // 20 s buckets over a clip with key frames every 10 s
    EXPECT_TRUE(previews.image(30).isNull());
    previews.setHint(30);
    const QImage picture = waitForImage(previews, 30);
    // Bucket 1 covers 20 s up to but not including 40 s. Its picture is taken for the middle, 30
    // s, where stretch 3 begins.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(240, 135));
    EXPECT_EQ(stretchOf(picture), 3);
    ASSERT_TRUE(waitUntil([&] { return ready.count() >= 1; }, kPictureWait));

    // 39 s lies in the same bucket: already cached, answered with ready at once.
    const int readyBefore = ready.count();
    previews.setHint(39);
    ASSERT_TRUE(waitUntil([&] { return ready.count() > readyBefore; }, kPictureWait));
    EXPECT_EQ(previews.image(39), picture);
    EXPECT_EQ(previews.image(20), picture);
    EXPECT_TRUE(previews.image(19.9).isNull());
    EXPECT_TRUE(previews.image(40).isNull());

    // Bucket 2 covers 40 to 60 s, so the picture is from stretch 5 although 45 s itself lies in
    // stretch 4.
    previews.setHint(45);  // bucket 2: the key frame at or before 50 s
    EXPECT_EQ(stretchOf(waitForImage(previews, 45)), 5);
}

TEST_F(TimelinePreviewsTest, ZeroDurationShowsTheStartEverywhere)
{
    TimelinePreviews previews;
    previews.setSource(keysClip(), 0);
    // With no duration, a hint of 50 is answered with the picture for 0. The step is still 2 s, so
    // 3 s falls in the next bucket, which stays empty.
    previews.setHint(50);
    EXPECT_EQ(stretchOf(waitForImage(previews, 0)), 0);
    EXPECT_TRUE(previews.image(3).isNull());
    // Times that are no times ask for nothing and find the start.
    previews.setHint(std::nan(""));
    EXPECT_EQ(previews.image(std::nan("")), previews.image(0));
    // The bucket number of such a time fits no integer type; the lookup must still end in a null
    // picture.
    EXPECT_TRUE(previews.image(1e300).isNull());
}

TEST_F(TimelinePreviewsTest, HintsWithoutASourceAreIgnored)
{
    TimelinePreviews previews;
    QSignalSpy ready(&previews, &TimelinePreviews::ready);
    previews.setHint(5);
    previews.setSource(keysClip(), 60);
    previews.setHint(5);
    ASSERT_FALSE(waitForImage(previews, 5).isNull());
    previews.setSource(QString(), 0);
    EXPECT_TRUE(previews.image(5).isNull());
    // Delivers any ready signal still queued from the first source, so that it is not counted
    // against the hint below.
    QCoreApplication::processEvents();
    const int readyBefore = ready.count();
    previews.setHint(5);
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), readyBefore);
    EXPECT_TRUE(previews.image(5).isNull());
}

TEST_F(TimelinePreviewsTest, PicturesOfThePreviousFileNeverShow)
{
    slowShare(std::chrono::milliseconds(20));
    TimelinePreviews previews;
    for (int round = 0; round < 3; ++round) {
        previews.setSource(keysClip(), 60);
        previews.setHint(30);
        // Waits 0, 40 and 80 ms in turn, so the source changes at different points of the slow
        // reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * round));
        previews.setSource(lightClip(), 20);
        previews.setHint(10);
        int shown = 0;
        const auto connection = QObject::connect(&previews, &TimelinePreviews::ready, [&] {
            const QImage picture = previews.image(10);
            if (!picture.isNull()) {
                ++shown;
                EXPECT_TRUE(lightPicture(picture)) << "round " << round;
            }
        });
        ASSERT_TRUE(waitUntil([&] { return shown > 0; }, kPictureWait)) << "round " << round;
        // Keeps listening after the first right picture, since a late one from the old file would
        // arrive in this time.
        waitUntil([] { return false; }, 300);
        // The slot refers to the counter of this round, which is gone when the next round begins.
        QObject::disconnect(connection);
        EXPECT_TRUE(lightPicture(previews.image(10)));
    }
}

TEST_F(TimelinePreviewsTest, EmptySourceReturnsInTimeWhileAnOpenBlocks)
{
    // One read takes longer than setSource is willing to wait, so the call can only return by
    // giving up at about 4 s.
    slowShare(std::chrono::milliseconds(6000));
    TimelinePreviews previews;
    previews.setSource(keysClip(), 60);
    previews.setHint(10);
    // The worker is inside the open, waiting for its first read.
    ASSERT_TRUE(waitUntil([] { return platform::seam::fileCallCounts().readFile >= 1; }, 5000));
    QElapsedTimer timer;
    timer.start();
    previews.setSource(QString(), 0);
    EXPECT_GE(timer.elapsed(), 3900);  // it did wait for the worker, up to its bound
    EXPECT_LT(timer.elapsed(), CorvelaneTest::sanitized() ? 4500 : 4100);
    // Lifts the delay before previews is destroyed at the end of the test.
    platform::seam::slowReadsOf({}, std::chrono::milliseconds(0));
}

TEST_F(TimelinePreviewsTest, EmptySourceReturnsOnlyOnceTheFileIsClosed)
{
    TimelinePreviews previews;
    previews.setSource(keysClip(), 60);
    previews.setHint(5);
    ASSERT_FALSE(waitForImage(previews, 5).isNull());
    // Shows that the count does see the worker's open file; without this, the zero below would
    // prove nothing.
    EXPECT_GE(openHandlesOf(keysClip()), 1);
    QElapsedTimer timer;
    timer.start();
    previews.setSource(QString(), 0);
    EXPECT_EQ(openHandlesOf(keysClip()), 0);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(TimelinePreviewsTest, UnreadableFileGivesNoPictures)
{
    CorvelaneTest::TempDir folder;
    CorvelaneTest::writeText(folder / "clip.mkv", "not a video at all");
    TimelinePreviews previews;
    QSignalSpy ready(&previews, &TimelinePreviews::ready);
    previews.setSource(QString::fromStdString((folder / "clip.mkv").string()), 10);
    previews.setHint(1);
    waitUntil([] { return false; }, 400);
    EXPECT_EQ(ready.count(), 0);
    EXPECT_TRUE(previews.image(1).isNull());
    // The next file is tried afresh.
    previews.setSource(lightClip(), 20);
    previews.setHint(1);
    EXPECT_TRUE(lightPicture(waitForImage(previews, 1)));
}

// Random sources and hints as fast as the GUI thread can give them, for the race detector.
TEST_F(TimelinePreviewsTest, RandomSourcesAndHintsStress)
{
    const QString sources[] = {keysClip(), lightClip(), QString(), QStringLiteral("/nonexistent/clip.mkv")};
    // The fixed seed repeats the same draws on each run, though the timing of the threads still
    // varies.
    std::mt19937 random(18);
    auto previews = std::make_unique<TimelinePreviews>();
    int readyCount = 0;
    QObject::connect(previews.get(), &TimelinePreviews::ready, [&] { ++readyCount; });
    for (int i = 0; i < 400; ++i) {
        switch (random() % 4) {
        case 0:
            previews->setSource(sources[random() % 4], std::uniform_real_distribution<double>(0, 120)(random));
            break;
        case 1:
        case 2:
            previews->setHint(std::uniform_real_distribution<double>(-5, 80)(random));
            break;
        default:
            previews->image(std::uniform_real_distribution<double>(0, 80)(random));
            break;
        }
        if (i % 8 == 0) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5));
        }
    }
    // After the random calls a known source and hint must still give the right picture, whatever
    // was left queued.
    previews->setSource(lightClip(), 20);
    previews->setHint(15);
    EXPECT_TRUE(lightPicture(waitForImage(*previews, 15)));
    EXPECT_TRUE(waitUntil([&] { return readyCount > 0; }, kPictureWait));
    previews->setHint(3);
    // Events run once more after this, so a result that was still on its way must not reach the
    // destroyed object.
    previews.reset();  // with a request in flight
    QCoreApplication::processEvents();
}

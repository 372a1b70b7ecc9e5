/*
 * Runs the window's snapshot and contact sheet jobs from request to finished file. A request
 * reserves a file name, shows a message and starts a job on another thread; the job writes the
 * picture and posts its result back, which frees the name and replaces the message. The set of
 * reserved names and the contact sheet flag are the shared state that tells whether jobs are
 * running. Results arrive while the test runs the event loop in waitUntil, so what a request did
 * can be checked before that.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/TestFrames.h"
#include "tests/support/WindowTestKit.h"
#include "tests/window/MainWindowTestAccess.h"

#include "window/main/MainWindow.h"
#include "window/main/PictureNames.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <thread>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

namespace {

QString fixturePath(const char* name) { return QString::fromStdString(CorvelaneTest::fixture(name).string()); }

class SnapshotWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        // Set before a picture is requested, so that the files land in the temporary folder
        // instead of the user's own.
        overridePicturesLocation(pictures.path());
        folder = pictures.path() + "/Corvelane Video";
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void TearDown() override
    {
        // A test may have closed the window itself. Otherwise the jobs are waited for, since they
        // still write into the folder that goes away with the fixture.
        if (window) {
            EXPECT_TRUE(waitUntil([&] { return jobsDone(); }, 20000));
        }
        window.reset();
        overridePicturesLocation(std::nullopt);
        // Comes after the window is gone, so that settings stored while it closes are cleared as
        // well.
        QSettings().clear();
    }

    // A snapshot is known by its reserved name alone, while a contact sheet also raises the flag,
    // so both are asked.
    bool jobsDone() const { return window->reservedPictureNames.isEmpty() && !window->contactSheetRunning; }

    void openAndShowAPicture(const char* clip)
    {
        ASSERT_TRUE(window->openFile(fixturePath(clip)));
        // Without a shown picture makeSnapshot() has nothing to save. Pausing afterwards keeps the
        // picture's time steady for the file name.
        ASSERT_TRUE(waitUntil([&] { return window->controller->lastShownPicture() != nullptr; }, 10000));
        window->controller->pause();
    }

    QString bannerText() const { return window->banner->isHidden() ? QString() : window->banner->text(); }
    // 0 stands for a message without a time limit, which stays until another replaces it.
    int messageMs() const { return window->messageTimer.isActive() ? window->messageTimer.interval() : 0; }

    // The one name the window has reserved for its running job.
    QString reservedName() const
    {
        // With no name or several the result is a null string, so a comparison fails instead of
        // testing an arbitrary member of the set.
        return window->reservedPictureNames.size() == 1 ? *window->reservedPictureNames.begin() : QString();
    }

    QTemporaryDir pictures;
    QString folder;
    // Declared before the window, so it is destroyed after it.
    CorvelaneTest::VirtualSound sound;
    std::unique_ptr<MainWindow> window;
};

TEST_F(SnapshotWindow, ATurnedAnamorphicPictureIsSavedAtItsDisplaySize)
{
    openAndShowAPicture("window/anamorphic-turned.mp4");
    window->makeSnapshot();
    EXPECT_EQ(bannerText(), "Saving the snapshot…");
    EXPECT_EQ(messageMs(), 1800);
    // Read before waiting: the finished job frees its name, and the set would be empty.
    const QString path = reservedName();
    ASSERT_TRUE(path.startsWith(folder + "/anamorphic-turned ")) << path.toStdString();
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }, 10000));
    EXPECT_EQ(bannerText(), "Snapshot saved: " + QDir::toNativeSeparators(path));
    EXPECT_EQ(messageMs(), 5000);
    EXPECT_EQ(QImageReader(path).size(), QSize(240, 640));
}

TEST_F(SnapshotWindow, SnapshotsOfOneSecondNeverShareAFile)
{
    openAndShowAPicture("window/grey.mkv");
    const QString stamp = snapshotTimeStamp(window->controller->lastShownPicture()->time);
    const QString first = folder + "/grey " + stamp + ".png";

    // Two requests before either file exists: the second skips the name the first reserved.
    window->makeSnapshot();
    window->makeSnapshot();
    // No event loop has run since the requests, so both names are still reserved even if a job has
    // already written its file.
    EXPECT_EQ(window->reservedPictureNames, QSet<QString>({first, folder + "/grey " + stamp + " (2).png"}));
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }, 10000));

    // A third once both are written.
    window->makeSnapshot();
    // The set is empty again by now, so (3) comes from the two files on disk.
    const QString third = folder + "/grey " + stamp + " (3).png";
    EXPECT_EQ(reservedName(), third);
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }, 10000));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QImageReader(third).size(), QSize(320, 240));
}

TEST_F(SnapshotWindow, WithoutAPictureThereIsNothingToCapture)
{
    window->makeSnapshot();
    EXPECT_EQ(bannerText(), "No frame to capture");
    EXPECT_EQ(messageMs(), 1800);
    EXPECT_TRUE(window->reservedPictureNames.isEmpty());
}

TEST_F(SnapshotWindow, AHostilePixelAspectIsSavedWithinBounds)
{
    // No clip has such an aspect at hand, so the frame is made here and the job function is
    // started directly. The folder and the reservation, which a normal request would have
    // prepared, are set up by hand.
    auto picture = std::make_shared<const VideoFrame>([] {
        VideoFrame frame = CorvelaneTest::uniformFrame(1920, 1080, {128, 128, 128});
        frame.sampleAspect = 255.0;
        return frame;
    }());
    QDir().mkpath(folder);
    const QString path = folder + "/hostile.png";
    window->reservedPictureNames.insert(path);
    // join() ends the wait for the writing, but the result is just posted to this thread; the name
    // is freed once the event loop runs.
    std::thread(MainWindow::runSnapshot, QPointer<MainWindow>(window.get()), picture, path).join();
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }, 10000));
    EXPECT_EQ(bannerText(), "Snapshot saved: " + QDir::toNativeSeparators(path));
    EXPECT_EQ(QImageReader(path).size(), QSize(16384, 36));
}

TEST_F(SnapshotWindow, AnUnwritableFolderFailsBothJobsWithTheirMessages)
{
    // A file where the folder should be: the folder cannot be made, so nothing can be written.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    openAndShowAPicture("window/grey.mkv");

    window->makeSnapshot();
    // A failed job must free its name too, or this wait would run out.
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }, 10000));
    EXPECT_EQ(bannerText(), "The snapshot could not be saved");
    EXPECT_EQ(messageMs(), 4000);

    window->makeContactSheet(3, 4);
    ASSERT_TRUE(waitUntil([&] { return jobsDone(); }, 20000));
    EXPECT_EQ(bannerText(), "The contact sheet could not be saved");
    EXPECT_EQ(messageMs(), 4000);
}

TEST_F(SnapshotWindow, AContactSheetReportsItsProgressAndItsFile)
{
    window->makeContactSheet(3, 4);
    EXPECT_EQ(bannerText(), "Open a video first");
    EXPECT_EQ(messageMs(), 1800);
    EXPECT_FALSE(window->contactSheetRunning);

    // The sheet needs an open file but no shown picture, so there is no wait for one here.
    ASSERT_TRUE(window->openFile(fixturePath("window/grey.mkv")));
    // 3 * 4 cells give the "of 12" in the messages.
    window->makeContactSheet(3, 4);
    EXPECT_TRUE(window->contactSheetRunning);
    EXPECT_EQ(bannerText(), "Contact sheet: 0 of 12…");
    EXPECT_EQ(messageMs(), 0);
    const QString path = reservedName();
    EXPECT_EQ(path, folder + "/grey contact sheet.png");

    // The refusal takes over the banner for 1800 ms but leaves the running sheet and its
    // reservation alone.
    window->makeContactSheet(4, 6);
    EXPECT_EQ(bannerText(), "A contact sheet is already being made");
    EXPECT_EQ(messageMs(), 1800);

    // The renderer's progress reaches the message line while the sheet is made.
    bool progressShown = false;
    // "0 of 12" is left out because the request itself shows it; a later count must come from the
    // job.
    auto isProgress = [](const QString& text) {
        return text.startsWith("Contact sheet: ") && text.endsWith(" of 12…") && text != "Contact sheet: 0 of 12…";
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            // Progress texts are short-lived, so the banner is sampled at each poll and a hit is
            // remembered.
            progressShown = progressShown || isProgress(bannerText());
            return jobsDone();
        },
        20000));
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(bannerText(), "Contact sheet saved: " + QDir::toNativeSeparators(path));
    EXPECT_EQ(messageMs(), 6000);
    EXPECT_TRUE(QImageReader(path).canRead());

    // The first sheet is on disk, so the counter starts at (2). TearDown waits for this job.
    window->makeContactSheet(3, 4);
    EXPECT_EQ(reservedName(), folder + "/grey contact sheet (2).png");
}

TEST_F(SnapshotWindow, ProgressAfterTheResultIsNotShown)
{
    window->contactSheetRunning = true;
    MainWindowTestAccess::contactSheetProgress(*window, 3, 12);
    EXPECT_EQ(bannerText(), "Contact sheet: 3 of 12…");
    EXPECT_EQ(messageMs(), 0);
    // The result lowers the running flag. Progress still queued behind it is then dropped; shown,
    // it would replace the result with a message that has no time limit.
    window->contactSheetDone(false, false, QString());
    MainWindowTestAccess::contactSheetProgress(*window, 4, 12);
    EXPECT_EQ(bannerText(), "The contact sheet could not be made");
}

struct SheetResultCase {
    bool made, written;
    const char* text;  // the path follows a text ending in a blank
    int ms;
};

std::ostream& operator<<(std::ostream& out, const SheetResultCase& c) { return out << c.made << c.written; }

// SnapshotWindow already derives from testing::Test. TestWithParam would bring in a second Test
// base, so just the parameter interface is added.
class ContactSheetResult : public SnapshotWindow, public ::testing::WithParamInterface<SheetResultCase> {};

TEST_P(ContactSheetResult, ShowsTheMatchingMessage)
{
    const SheetResultCase& c = GetParam();
    const QString path = pictures.path() + "/sheets/name contact sheet.png";
    // Puts the window in the state of a running job without starting one. contactSheetDone()
    // reports what it is told, so no file needs to exist at the path.
    window->contactSheetRunning = true;
    window->reservedPictureNames.insert(path);
    window->contactSheetDone(c.made, c.written, path);
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(bannerText(), text.endsWith(' ') ? text + QDir::toNativeSeparators(path) : text);
    EXPECT_EQ(messageMs(), c.ms);
    EXPECT_TRUE(jobsDone());
}

INSTANTIATE_TEST_SUITE_P(Table, ContactSheetResult,
                         ::testing::Values(SheetResultCase{true, true, "Contact sheet saved: ", 6000},
                                           SheetResultCase{true, false, "The contact sheet could not be saved", 4000},
                                           SheetResultCase{false, false, "The contact sheet could not be made", 4000}));

TEST_F(SnapshotWindow, ClosingTheWindowMidJobLeavesTheJobsToEndAlone)
{
    // Counted once a window has shown a picture and gone: the GL driver's and the sanitizer's
    // threads stay for the whole process.
    openAndShowAPicture("window/grey.mkv");
    window.reset();
    // Starts and ends one thread, so that helper threads the runtime adds along with it are
    // counted below.
    std::thread([] {}).join();
    // The condition cannot come true, so this simply runs the event loop for 500 ms while ending
    // threads go away.
    waitUntil([] { return false; }, 500);
    const int before = CorvelaneTest::threadCount();
    window = std::make_unique<MainWindow>();
    window->show();
    openAndShowAPicture("window/grey.mkv");
    // 40 cells keep the sheet busy long enough for the window to close in the middle of the job.
    window->makeContactSheet(5, 8);
    window->makeSnapshot();
    window.reset();
    // The jobs end by themselves (the sheet at the raised stop flag); what they post finds no
    // window and is dropped.
    EXPECT_TRUE(waitUntil([&] { return CorvelaneTest::threadCount() <= before; }, 20000))
        << CorvelaneTest::threadCount() << " threads, " << before << " before";
    // Gives late posted results a last chance to be delivered while the window is gone.
    waitUntil([] { return false; }, 200);
}

}  // namespace

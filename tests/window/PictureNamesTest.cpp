/*
 * Checks how pictures taken from a video are named, sized and written. A name is built from the
 * video's base name, a time stamp or sheet label, and a counter if that name is taken; the tests
 * drive the counter with real files in a temporary folder and with a set of reserved names. Sizes
 * are first computed from bare frame fields, then read back from a written PNG. The pictures
 * location is an override shared by the whole process, so the fixture resets it after its tests.
 */
#include "tests/support/TestFrames.h"
#include "tests/support/WindowTestKit.h"

#include "window/main/PictureNames.h"
#include "window/main/SnapshotWriter.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace CorvelaneVideo;

namespace {

struct StampCase {
    double seconds;
    const char* stamp;
};

// gtest prints the parameter of a failing case through this operator; without it the message would
// show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const StampCase& c) { return out << c.seconds; }

class SnapshotTimeStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(SnapshotTimeStamp, IsWholeSecondsWithUnwrappedHours)
{
    EXPECT_EQ(snapshotTimeStamp(GetParam().seconds).toStdString(), GetParam().stamp);
}

// 3725.9 s is 3600 + 2 * 60 + 5 with the fraction dropped, so 01-02-05; 59.999 is cut, not rounded
// up to a minute. Hours run past a day and past two digits: 360000 / 3600 = 100. Negative times
// and NaN give zero.
INSTANTIATE_TEST_SUITE_P(Table, SnapshotTimeStamp,
                         ::testing::Values(StampCase{3725.9, "01-02-05"}, StampCase{26 * 3600.0 + 5 * 60, "26-05-00"},
                                           StampCase{59.999, "00-00-59"}, StampCase{10.0, "00-00-10"},
                                           StampCase{0.0, "00-00-00"}, StampCase{-3.5, "00-00-00"},
                                           StampCase{std::numeric_limits<double>::quiet_NaN(), "00-00-00"},
                                           StampCase{360000.0, "100-00-00"}));

class PictureNames : public ::testing::Test {
protected:
    void TearDown() override { overridePicturesLocation(std::nullopt); }

    void touch(const QString& path)
    {
        // Opening for writing creates an empty file and the destructor closes it. A failed ASSERT
        // here leaves touch(), not the test that called it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
};

TEST_F(PictureNames, BaseNameReplacesWhatWindowsForbids)
{
    // Just the last suffix goes, so ".part1" stays, and each forbidden character becomes one
    // underscore.
    EXPECT_EQ(pictureBaseName("/films/a:b*c?d\"e<f>g|h\\i.part1.mkv"), "a_b_c_d_e_f_g_h_i.part1");
    EXPECT_EQ(pictureBaseName("/films/name.mkv"), "name");
    EXPECT_EQ(pictureBaseName("/films/no extension"), "no extension");
}

TEST_F(PictureNames, SnapshotsCountUpPastTakenAndReservedNames)
{
    const QString dir = folder.path();
    QSet<QString> reserved;
    // The call proposes a name and claims nothing: a second call gives the same one until the
    // caller creates the file or adds the name to the reserved set.
    const QString first = snapshotFileName(dir, "name", "00-00-10", reserved);
    EXPECT_EQ(first, dir + "/name 00-00-10.png");
    touch(first);
    const QString second = snapshotFileName(dir, "name", "00-00-10", reserved);
    EXPECT_EQ(second, dir + "/name 00-00-10 (2).png");
    touch(second);
    EXPECT_EQ(snapshotFileName(dir, "name", "00-00-10", reserved), dir + "/name 00-00-10 (3).png");

    // A running job's name counts as taken before its file exists.
    reserved.insert(dir + "/name 00-00-10 (3).png");
    // The plain name and (2) are on disk and (3) is reserved, so both sources are skipped in one
    // count.
    EXPECT_EQ(snapshotFileName(dir, "name", "00-00-10", reserved), dir + "/name 00-00-10 (4).png");
    reserved = {dir + "/other 00-00-01.png"};
    EXPECT_EQ(snapshotFileName(dir, "other", "00-00-01", reserved), dir + "/other 00-00-01 (2).png");
}

TEST_F(PictureNames, ContactSheetsCountUpFromTwo)
{
    const QString dir = folder.path();
    const QString first = contactSheetFileName(dir, "name", {});
    EXPECT_EQ(first, dir + "/name contact sheet.png");
    touch(first);
    EXPECT_EQ(contactSheetFileName(dir, "name", {}), dir + "/name contact sheet (2).png");
    EXPECT_EQ(contactSheetFileName(dir, "name", {dir + "/name contact sheet (2).png"}), dir + "/name contact sheet (3).png");
}

TEST_F(PictureNames, PlaceMarksInTheFileNameStayAsTheyAre)
{
    // Chained QString::arg calls would take a "%1" in the video's name for a place mark and fill
    // it in.
    EXPECT_EQ(snapshotFileName("/p", "100%1 %2 off", "00-00-01", {}), "/p/100%1 %2 off 00-00-01.png");
    EXPECT_EQ(contactSheetFileName("/p", "%3 %1", {}), "/p/%3 %1 contact sheet.png");
}

TEST_F(PictureNames, FolderIsMadeInThePicturesLocationElseInHome)
{
    overridePicturesLocation(folder.path() + "/Pictures");
    EXPECT_EQ(picturesFolder(), folder.path() + "/Pictures/Corvelane Video");
    EXPECT_TRUE(QDir(folder.path() + "/Pictures/Corvelane Video").exists());

    // No pictures path is left to build on, so the program's folder is made directly under the
    // home directory.
    overridePicturesLocation(QString());
    EXPECT_EQ(picturesFolder(), QDir::homePath() + "/Corvelane Video");
    EXPECT_TRUE(QDir(QDir::homePath() + "/Corvelane Video").exists());
}

struct SizeCase {
    int width, height;
    double sampleAspect;
    int rotation;
    int shownWidth, shownHeight;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& c)
{
    return out << c.width << "x" << c.height << " sar " << c.sampleAspect << " rotation " << c.rotation;
}

class SnapshotSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SnapshotSize, IsTheDisplaySizeWithinBounds)
{
    const SizeCase& c = GetParam();
    // The size depends on these four fields, so the frame needs no picture data.
    VideoFrame frame;
    frame.width = c.width;
    frame.height = c.height;
    frame.sampleAspect = c.sampleAspect;
    frame.rotation = c.rotation;
    EXPECT_EQ(snapshotSize(frame), QSize(c.shownWidth, c.shownHeight));
}

// The aspect stretches the width before the turn: 720 * 16 / 15 = 768, and 90 degrees swaps it to
// 576 x 768. Zero or infinite aspects count as square pixels. 1920 * 255 = 489600 is cut to 16384,
// and 1080 shrinks by the same factor to 36; a side stays at least 1. 16000 x 16000 shrinks
// although both sides are under 16384, so the area is limited too.
INSTANTIATE_TEST_SUITE_P(
    Table, SnapshotSize,
    ::testing::Values(SizeCase{1920, 1080, 1.0, 0, 1920, 1080}, SizeCase{720, 576, 16.0 / 15.0, 90, 576, 768},
                      SizeCase{320, 240, 2.0, 270, 240, 640}, SizeCase{320, 240, 0.0, 0, 320, 240},
                      SizeCase{320, 240, std::numeric_limits<double>::infinity(), 0, 320, 240},
                      // An 8K anamorphic picture is still kept whole.
                      SizeCase{7680, 4320, 2.0, 0, 15360, 4320},
                      // Hostile aspects are brought into bounds with their shape.
                      SizeCase{1920, 1080, 255.0, 0, 16384, 36}, SizeCase{1920, 1080, 1.0 / 255.0, 90, 1080, 8},
                      SizeCase{1920, 1080, 2147483647.0, 0, 16384, 1}, SizeCase{16000, 16000, 1.0, 0, 8192, 8192}));

TEST(SnapshotWriter, AHostileAspectGivesABoundedPicture)
{
    QTemporaryDir folder;
    VideoFrame frame = CorvelaneTest::uniformFrame(1920, 1080, {128, 128, 128});
    frame.sampleAspect = 255.0;
    const QString path = folder.path() + "/hostile.png";
    ASSERT_TRUE(writeSnapshot(frame, path));
    EXPECT_EQ(QImageReader(path).size(), QSize(16384, 36));
}

TEST(SnapshotWriter, AnIncompletePictureOrAnUnwritablePathFails)
{
    QTemporaryDir folder;
    VideoFrame frame = CorvelaneTest::uniformFrame(64, 48, {128, 128, 128});
    EXPECT_FALSE(writeSnapshot(frame, folder.path() + "/missing/a.png"));
    // A 64 x 48 picture needs 3072 luma samples. With 10 the write must fail before a file
    // appears.
    frame.luma.resize(10);
    EXPECT_FALSE(writeSnapshot(frame, folder.path() + "/a.png"));
    EXPECT_FALSE(QFile::exists(folder.path() + "/a.png"));
}

}  // namespace

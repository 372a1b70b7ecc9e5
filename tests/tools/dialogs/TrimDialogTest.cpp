/*
 * Drives the trim dialog through its child widgets and checks the refusals, the saved clips and
 * the clean-up after a close. The dialog learns its streams and length from a hand-made MediaInfo,
 * so the tests of texts and refusals need no real film, while those that run a job point it at a
 * fixture and cut the stream list to picture and sound. Results come through the finished signal,
 * which carries a success flag and a message. A spy has to be in place before start(), because a
 * refusal is emitted before start() returns.
 */
#include "tests/tools/dialogs/DialogTestParts.h"
#include "tests/support/WindowTestKit.h"

#include "tools/dialogs/TrimDialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace CorvelaneVideo {
namespace {

namespace fs = std::filesystem;
using CorvelaneTest::TempDir;
using CorvelaneTest::waitUntil;
using DialogTest::wide;

StreamInfo stream(int index, StreamKind kind, const char* codec, const char* language = "")
{
    StreamInfo s;
    s.index = index;
    s.kind = kind;
    s.codec = codec;
    s.language = language;
    s.channels = 2;
    return s;
}

// The streams are ordered so that a test can shorten the list: resize(1) leaves only the picture,
// resize(2) the picture and the sound.
MediaInfo film(double duration)
{
    MediaInfo info;
    info.duration = duration;
    info.streams = {stream(0, StreamKind::Video, "h264"), stream(1, StreamKind::Audio, "aac", "eng"),
                    stream(2, StreamKind::Subtitle, "subrip", "fre"), stream(3, StreamKind::Other, "ttf")};
    return info;
}

// The widgets belong to the dialog, so the pointers are good only while that dialog lives and must
// be fetched again for another one.
struct Fields {
    QComboBox* mode;
    QLineEdit* from;
    QLineEdit* to;
    QLineEdit* output;
    QListWidget* tracks;
};

// Widgets are found by type and position: the line edits are start, end and output in that order.
// A new line edit placed before them in the dialog would shift these indexes.
Fields fieldsOf(TrimDialog& dialog)
{
    return {DialogTest::nth<QComboBox>(&dialog, 0), DialogTest::nth<QLineEdit>(&dialog, 0),
            DialogTest::nth<QLineEdit>(&dialog, 1), DialogTest::nth<QLineEdit>(&dialog, 2),
            dialog.findChild<QListWidget*>()};
}

QString timeHint(TrimDialog& dialog) { return dialog.findChildren<QLabel*>(QStringLiteral("hint")).at(0)->text(); }

TEST(TrimDialog, NewDialogShowsTimesTracksAndDefaultNames)
{
    TrimDialog dialog(L"/videos/film.mp4", film(5400.0), 12.0);
    const Fields f = fieldsOf(dialog);
    EXPECT_EQ(f.from->text(), QStringLiteral("0:00:12.000"));
    EXPECT_EQ(f.to->text(), QStringLiteral("1:30:00.000"));
    // 5400 s less the start at 12 s is 5388 s, shown as 1:29:48.
    EXPECT_TRUE(timeHint(dialog).startsWith(QStringLiteral("Clip length: 1:29:48. The start moves back")));
    // Four streams give two rows: the picture and the font are not listed, so row 0 is the sound
    // and row 1 the subtitles.
    ASSERT_EQ(f.tracks->count(), 2);
    EXPECT_EQ(f.tracks->item(1)->text(), QStringLiteral("Subtitles · fre · subrip"));
    EXPECT_EQ(f.output->text(), QStringLiteral("/videos/film (clip).mp4"));
    dialog.setMode(1);
    // The extension follows the sound's codec, here aac, and no longer the source's name.
    EXPECT_EQ(f.output->text(), QStringLiteral("/videos/film (audio).m4a"));
    f.from->setText(QStringLiteral("abc"));
    EXPECT_EQ(timeHint(dialog), QStringLiteral("Enter the time as 1:23:45, 12:34 or in seconds."));

    TrimDialog bare(L"/videos/noext", film(10.0), 0.0);
    // A source without an extension falls back to .mkv.
    EXPECT_EQ(fieldsOf(bare).output->text(), QStringLiteral("/videos/noext (clip).mkv"));
    const std::pair<const char*, const char*> extensions[] = {{"pcm_s16le", ".wav"}, {"vorbis", ".mka"}, {"", ".mka"},
                                                              {"truehd", ".thd"}, {"eac3", ".eac3"}};
    for (const auto& [codec, extension] : extensions)
        EXPECT_EQ(audioExtensionForCodec(codec), QString::fromUtf8(extension)) << codec;
}

TEST(TrimDialog, RefusalsComeInOrder)
{
    TempDir dir;
    const fs::path source = dir / "film.mkv";
    CorvelaneTest::writeText(source, "not a real film");
    CorvelaneTest::writeText(dir / "taken.mkv", "x");
    fs::create_directory(dir / "folder.mkv");
    // A link to itself can be created, but following it fails. The dialog must count such a name
    // as taken and not as free.
    fs::create_symlink(dir / "loop.mkv", dir / "loop.mkv");  // its state cannot be read
    MediaInfo silent = film(60.0);
    silent.streams.resize(1);
    struct Case {
        int mode;
        const char* from;
        const char* to;
        std::string output;
        bool withSound;
        const char* message;
    };
    // Each row has one thing wrong. The last one has good times and a free output name, so only
    // the missing sound can stop it.
    const Case cases[] = {
        {0, "abc", "10", "new.mkv", true, "Invalid time."},
        {0, "20", "10", "new.mkv", true, "The end must be after the start."},
        {0, "0", "10", "", true, "Choose where to save."},
        {0, "0", "10", (dir / "taken.mkv").string(), true, "This file already exists: choose another name."},
        {0, "0", "10", (dir / "folder.mkv").string(), true, "This file already exists: choose another name."},
        {0, "0", "10", (dir / "loop.mkv").string(), true, "This file already exists: choose another name."},
        {0, "0", "10", source.string(), true, "This file already exists: choose another name."},
        {1, "0", "10", (dir / "new.mka").string(), false, "The file has no sound."},
    };
    for (const Case& c : cases) {
        TrimDialog dialog(wide(source), c.withSound ? film(60.0) : silent, 0.0);
        const Fields f = fieldsOf(dialog);
        // The mode comes before the output, because changing it writes a new default name into
        // that field.
        dialog.setMode(c.mode);
        f.from->setText(QString::fromUtf8(c.from));
        f.to->setText(QString::fromUtf8(c.to));
        f.output->setText(QString::fromStdString(c.output));
        QSignalSpy finished(&dialog, &TrimDialog::finished);
        dialog.start();
        EXPECT_FALSE(dialog.isRunning());
        ASSERT_EQ(finished.count(), 1) << c.message;
        EXPECT_FALSE(finished.at(0).at(0).toBool());
        EXPECT_EQ(finished.at(0).at(1).toString(), QString::fromUtf8(c.message)) << c.output;
        EXPECT_EQ(DialogTest::statusText(&dialog), QString::fromUtf8(c.message));
    }
}

TEST(TrimDialog, ClipJobReportsDoneAndPostsOnlyNewBarValues)
{
    TempDir dir;
    const fs::path source = CorvelaneTest::fixture("dialogs/long30.mkv");
    MediaInfo info = film(30.0);
    info.streams.resize(2);
    TrimDialog dialog(wide(source), info, 2.0);
    const Fields f = fieldsOf(dialog);
    const fs::path output = dir / "piece.mkv";
    // The default name would lie beside the fixture, so the output is moved to the temporary
    // folder.
    f.output->setText(QString::fromStdString(output.string()));
    QSignalSpy shown(dialog.findChild<QProgressBar*>(), &QProgressBar::valueChanged);
    QSignalSpy finished(&dialog, &TrimDialog::finished);
    dialog.start();
    EXPECT_TRUE(dialog.isRunning());
    // start() sets this text itself: no events have been processed yet.
    EXPECT_EQ(DialogTest::statusText(&dialog), QStringLiteral("Saving…"));
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 60000));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << finished.at(0).at(1).toString().toStdString();
    EXPECT_TRUE(DialogTest::statusText(&dialog).startsWith(QStringLiteral("Done: ") + QString::fromStdString(output.string())
                                                           + QStringLiteral(". Clip start: ")));
    EXPECT_EQ(dialog.findChild<QProgressBar*>()->value(), 1000);
    EXPECT_TRUE(fs::exists(output));
    EXPECT_GT(dialog.progressReports(), 0);
    // Each post must change the bar, except perhaps the first. Posts of 0, 400 and 1000 make two
    // changes, and 3 <= 2 + 1 holds; posting 400 twice would make 4 and fail.
    EXPECT_LE(dialog.progressReports(), shown.count() + 1);  // the first post may be the 0 shown
}

// The output format drops section marks and keys, leaving one bare value per line. An exact match
// with "video\n" therefore also proves that there is just one stream.
std::string probe(const fs::path& file, const char* entries)
{
    return CorvelaneTest::runCommand("ffprobe -v error -show_entries " + std::string(entries)
                                     + " -of default=nw=1:nk=1 " + CorvelaneTest::shellQuote(file.string()))
        .output;
}

// Gives false both on a timeout and on a refused or failed job. The order of the && matters: the
// spy is read only once it holds a signal.
bool runToEnd(TrimDialog& dialog)
{
    QSignalSpy finished(&dialog, &TrimDialog::finished);
    dialog.start();
    return waitUntil([&] { return !finished.isEmpty(); }, 60000) && finished.at(0).at(0).toBool();
}

TEST(TrimDialog, UntickedTracksAndTheSoundModeChooseWhatIsCopied)
{
    TempDir dir;
    const fs::path source = CorvelaneTest::fixture("dialogs/long30.mkv");
    MediaInfo info = film(30.0);
    info.streams.resize(2);

    TrimDialog clip(wide(source), info, 0.0);
    Fields f = fieldsOf(clip);
    // Row 0 is the sound, since the picture has no row of its own.
    f.tracks->item(0)->setCheckState(Qt::Unchecked);
    f.to->setText(QStringLiteral("10"));
    f.output->setText(QString::fromStdString((dir / "picture.mkv").string()));
    ASSERT_TRUE(runToEnd(clip));
    EXPECT_EQ(probe(dir / "picture.mkv", "stream=codec_type"), "video\n");

    // Sound only with the times the wrong way round: from 20 s to the end.
    TrimDialog sound(wide(source), info, 0.0);
    sound.setMode(1);
    f = fieldsOf(sound);
    f.from->setText(QStringLiteral("20"));
    // In clip mode an end before the start is refused. Here the end is ignored, so 20 s to the end
    // of a 30 s file gives about 10 s.
    f.to->setText(QStringLiteral("10"));
    f.output->setText(QString::fromStdString((dir / "sound.m4a").string()));
    ASSERT_TRUE(runToEnd(sound));
    EXPECT_EQ(probe(dir / "sound.m4a", "stream=codec_type"), "audio\n");
    // Ten seconds, give or take the second the start may move back to the key frame.
    const double duration = std::stod(probe(dir / "sound.m4a", "format=duration"));
    EXPECT_GT(duration, 9.5);
    EXPECT_LT(duration, 11.5);
}

TEST(TrimDialog, ClosedThroughTheTitleBarMidJobLeavesNoFile)
{
    TempDir dir;
    MediaInfo info = film(30.0);
    info.streams.resize(2);
    // On the heap, because WA_DeleteOnClose makes Qt delete the dialog; a local object would be
    // destroyed twice.
    auto* dialog = new TrimDialog(wide(CorvelaneTest::fixture("dialogs/long30.mkv")), info, 0.0);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TrimDialog> guard(dialog);
    fieldsOf(*dialog).output->setText(QString::fromStdString((dir / "piece.mkv").string()));
    dialog->show();
    dialog->start();
    ASSERT_TRUE(dialog->isRunning());
    // Relies on "Close" being the last push button created.
    dialog->findChildren<QPushButton*>().last()->click();  // "Close" does nothing while it runs
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    // Closing only schedules the deletion, and no event loop is running here to carry it out, so
    // the event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(waitUntil([&] { return DialogTest::namesIn(dir.path()).empty(); }, 60000));
    // The condition is never true, so this simply waits 500 ms. The folder may have looked empty
    // only because the job had not yet created its file; the check after it catches one that turns
    // up late.
    CorvelaneTest::waitUntil([] { return false; }, 500);
    EXPECT_TRUE(DialogTest::namesIn(dir.path()).empty());
}

}  // namespace
}  // namespace CorvelaneVideo

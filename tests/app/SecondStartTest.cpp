/*
 * Starts the real player as separate processes and checks what a second start does when another
 * instance is, or seems to be, running. Each test has its own runtime folder, shared by its
 * players and the test process, so that they meet at the same lock and channel. Each named player
 * has its own data folder, and the seek.log in it tells which process opened a file. Where the
 * first instance must misbehave in a set way, the test process plays it, with a bare lock or a
 * FakeInstance. Tests with a real first player wait for published() before the second start, or
 * the two would race.
 */
#include "tests/support/Fixtures.h"
#include "tests/support/WindowTestKit.h"

#include "app/startup/Startup.h"
#include "platform/window/TestSeam.h"
#include "platform/window/WinWindow.h"
#include "platform/window/detail/CopyDataFrame.h"
#include "window/main/MainWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>

using CorvelaneTest::waitUntil;
namespace fs = std::filesystem;

namespace {

// One run of the real program with a runtime folder shared by the test's players and a data
// folder of its own.
class Player {
public:
    Player(const fs::path& runtime, const fs::path& data, const QStringList& arguments, const QString& workingFolder = {})
        : data_(data)
    {
        fs::create_directories(data);
        // Works on a copy of the environment, so the data folder set here reaches this player
        // alone and not the test process.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
        env.insert("CORVELANE_DATA_DIR", QString::fromStdString(data.string()));
        process_.setProcessEnvironment(env);
        // The player's error output appears in the test's own, which helps when a start fails.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!workingFolder.isEmpty())
            process_.setWorkingDirectory(workingFolder);
        process_.start(QString::fromStdString(CorvelaneTest::playerProgram().string()), arguments);
        // Without this wait, pid() and running() could be asked before the process exists.
        process_.waitForStarted(10000);
    }
    ~Player()
    {
        // A player left running would go on holding its lock and channel after the test.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    bool finishedWithin(int ms) { return waitUntil([&] { return process_.state() == QProcess::NotRunning; }, ms); }
    int exitCode() const { return process_.exitCode(); }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }

    // A missing log and an empty one both give an empty string, so a test can take that as a sign
    // that the player logged nothing.
    QString seekLog() const
    {
        QFile file(QString::fromStdString((data_ / "seek.log").string()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool logsOpenFile(const QString& path, int ms) const
    {
        // The log is read afresh at each poll. The two texts may stand on different lines, so this
        // shows that a file was opened and that the path was mentioned.
        return waitUntil([&] { return seekLog().contains("open file") && seekLog().contains(path); }, ms);
    }

private:
    fs::path data_;
    QProcess process_;
};

class SecondStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so it counts across the tests of this process: the first gets "s1", the next
        // "s2", and no lock or channel file passes from one to the other.
        static int counter = 0;
        // Short names: a local socket's path has room for 107 bytes.
        root = CorvelaneTest::windowTestRoot() / ("s" + std::to_string(++counter));
        runtime = root / "rt";
        fs::create_directories(runtime);
        // The XDG rules ask for a runtime folder that only its owner can access.
        fs::permissions(runtime, fs::perms::owner_all);
        // The test's own view of the layer uses the same folder as the players it starts.
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        clip = QString::fromStdString(CorvelaneTest::fixture("window/grey.mkv").string());
    }

    // The name picks the data folder, so players of one test need different names to keep their
    // logs apart.
    std::unique_ptr<Player> start(const std::string& name, const QStringList& arguments, const QString& folder = {})
    {
        return std::make_unique<Player>(runtime, root / name, arguments, folder);
    }

    QString channel() const
    {
        // The path depends on XDG_RUNTIME_DIR, so it is right only after SetUp has set that
        // variable.
        return QString::fromStdString(win::windowseam::channelPath(u"CorvelaneVideo.MainWindow"));
    }

    bool published(int ms) const { return waitUntil([&] { return QFile::exists(channel()); }, ms); }

    fs::path root;
    fs::path runtime;
    QString clip;
};

}  // namespace

TEST_F(SecondStart, WithAFileHandsItToTheFirstAndExits)
{
    auto first = start("first", {});
    ASSERT_TRUE(published(15000));
    QElapsedTimer clock;
    clock.start();
    auto second = start("second", {clip});
    ASSERT_TRUE(second->finishedWithin(10000));
    EXPECT_EQ(second->exitCode(), 0);
    // The clock covers the whole life of the second process. A start that went through 20 tries,
    // 150 ms apart, would need about 3000 ms, twice this bound.
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_TRUE(first->logsOpenFile(clip, 5000)) << first->seekLog().toStdString();
    // The second player's own log must stay empty: it passed the file on and did not open it too.
    EXPECT_TRUE(second->seekLog().isEmpty());
    EXPECT_TRUE(first->running());
}

TEST_F(SecondStart, WithoutAFileOnlyRaisesTheFirst)
{
    auto first = start("first", {});
    ASSERT_TRUE(published(15000));
    auto second = start("second", {});
    ASSERT_TRUE(second->finishedWithin(10000));
    EXPECT_EQ(second->exitCode(), 0);
    // A pause, so that a file opened by mistake has time to reach the log before its absence is
    // checked.
    waitUntil([] { return false; }, 500);
    EXPECT_FALSE(first->seekLog().contains("open file"));
}

TEST_F(SecondStart, ARelativePathFromAnotherFolderOpensTheRightFile)
{
    auto first = start("first", {});
    ASSERT_TRUE(published(15000));
    const QFileInfo file(clip);
    // The second player runs in the clip's folder and gets only the bare file name, while the
    // first keeps the test's working folder. The name is therefore of use to the first only if the
    // second makes it absolute before sending it.
    auto second = start("second", {file.fileName()}, file.absolutePath());
    ASSERT_TRUE(second->finishedWithin(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(first->logsOpenFile(file.absoluteFilePath(), 5000)) << first->seekLog().toStdString();
}

TEST_F(SecondStart, ALockWithoutAWindowLetsTheSecondRunItsOwnAfterItsTries)
{
    // Only the lock is taken and no channel is published, so the second start finds an instance
    // that it cannot reach.
    const win::HANDLE lock = win::CreateMutexW(nullptr, win::FALSE, u"Local\\CorvelaneVideo.SingleInstance");
    ASSERT_NE(lock, nullptr);
    QElapsedTimer clock;
    clock.start();
    auto second = start("second", {clip});
    ASSERT_TRUE(second->logsOpenFile(clip, 15000));
    // Twenty tries have 19 pauses between them, 2850 ms in all, or 3000 with one after the last;
    // 2500 leaves some slack below both.
    EXPECT_GE(clock.elapsed(), 2500);  // 20 tries, 150 ms apart
    EXPECT_TRUE(second->running());
    win::CloseHandle(lock);
}

namespace {

// A running instance of our own making: it holds the lock and the channel, and answers each
// frame as told (never, or with REPLY).
class FakeInstance {
public:
    // Takes the lock and listens on the channel in the test's own thread, so connections are
    // accepted only while that thread handles events. The reply is copied into the callbacks
    // because they run after the constructor has returned.
    FakeInstance(const QString& channel, std::optional<std::int64_t> reply)
    {
        lock_ = win::CreateMutexW(nullptr, win::FALSE, u"Local\\CorvelaneVideo.SingleInstance");
        // A socket file left at this path would make listen() fail.
        QLocalServer::removeServer(channel);
        server_.listen(channel);
        QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this, reply] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QLocalSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                // The connection is counted and stays open without an answer, which leaves the
                // sender waiting until it gives up.
                if (!reply)
                    continue;
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, reply] {
                    // The frame is read and dropped without a look at its content; whatever
                    // arrives gets the same reply.
                    socket->readAll();
                    const auto bytes = win::detail::encodeReply(*reply);
                    socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
                });
            }
        });
    }
    ~FakeInstance() { win::CloseHandle(lock_); }

    int connections = 0;

private:
    win::HANDLE lock_ = nullptr;
    QLocalServer server_;
};

}  // namespace

TEST_F(SecondStart, AHungInstanceIsGivenUpAfterTheSendDeadline)
{
    FakeInstance fake(channel(), std::nullopt);
    QElapsedTimer clock;
    clock.start();
    auto second = start("second", {clip});
    ASSERT_TRUE(second->logsOpenFile(clip, 20000));
    // The file must be opened by the second player itself, and no sooner than this, which shows
    // that it did wait for an answer.
    EXPECT_GE(clock.elapsed(), 3500);
    EXPECT_GE(fake.connections, 1);
}

namespace {

// The shared objects mapped into process PID, one path a line.
std::string mappedFiles(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    // An unreadable map gives an empty string, in which no library would be found; callers have to
    // rule that out before they trust a missing name.
    return maps.open(QIODevice::ReadOnly) ? maps.readAll().toStdString() : std::string();
}

}  // namespace

// A second start sends its file before it loads the player: while it waits on the running
// instance's answer, neither the program module nor the libraries only the player needs are in
// the process.
TEST_F(SecondStart, HandsItsFileOverBeforeLoadingThePlayer)
{
    FakeInstance fake(channel(), std::nullopt);
    auto second = start("second", {clip});
    // The connection marks the moment to look: the second start has reached the channel and, with
    // no answer coming, stays there while its mappings are read.
    ASSERT_TRUE(waitUntil([&] { return fake.connections >= 1; }, 10000));
    const std::string maps = mappedFiles(second->pid());
    // Qt's core is needed for the channel already, so finding it proves that the map was really
    // read. Otherwise the checks for missing names below would pass on an empty text.
    ASSERT_NE(maps.find("libQt6Core"), std::string::npos) << maps;
    for (const char* library : {"CorvelaneVideoProgram", "libavcodec", "libQt6Widgets", "libEGL", "libsqlite3"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    // Given up on, the instance is left and the start opens the file itself.
    EXPECT_TRUE(second->logsOpenFile(clip, 20000));
}

TEST_F(SecondStart, WithoutItsProgramModuleAStartSaysSoAndEnds)
{
    const fs::path alone = root / "alone";
    fs::create_directories(alone);
    // Only the executable is copied, so the new folder has no program module beside it.
    fs::copy_file(CorvelaneTest::playerProgram(), alone / "corvelane-video");
    // Error output is merged into the captured text and the exit status follows on its own line.
    // The exact comparison below therefore checks the message, the status 1 and that nothing else
    // was printed.
    const std::string command = "XDG_RUNTIME_DIR=" + CorvelaneTest::shellQuote(runtime.string()) + " " +
                                CorvelaneTest::shellQuote((alone / "corvelane-video").string()) + " 2>&1; echo $?";
    EXPECT_EQ(CorvelaneTest::runCommand(command).output,
              "Corvelane Video cannot start: its program module is missing.\n1\n");
}

TEST_F(SecondStart, AnInstanceThatRefusesLetsTheSecondRunAtOnce)
{
    // An answer of 0 is a refusal, unlike the silence of the tests above.
    FakeInstance fake(channel(), 0);
    QElapsedTimer clock;
    clock.start();
    auto second = start("second", {clip});
    ASSERT_TRUE(second->logsOpenFile(clip, 15000));
    // Below the least time of both the lock-only test (2500) and the hung one (3500), so neither
    // the tries nor the deadline can have been used up.
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_GE(fake.connections, 1);
}

TEST_F(SecondStart, AMultiViewProcessTakesNoLaterStart)
{
    auto multi = start("multi", {"--multiview", clip});
    // A fixed pause that gives the multi-view process time to come up before the second start
    // looks for an instance.
    waitUntil([] { return false; }, 800);
    auto second = start("second", {clip});
    EXPECT_TRUE(second->logsOpenFile(clip, 15000));
    EXPECT_TRUE(second->running());
    EXPECT_TRUE(multi->running());
}

TEST_F(SecondStart, CrashTestDiesOfAnAccessViolationAndLeavesTheCrashFiles)
{
    if (CorvelaneTest::sanitized())
        GTEST_SKIP() << "a sanitizer's own fault handler takes the crash first";
    const fs::path data = root / "crash";
    fs::create_directories(data);
    // Run through a shell because the shell turns death by a signal into a number that can be
    // printed and compared.
    const std::string command = "XDG_RUNTIME_DIR=" + CorvelaneTest::shellQuote(runtime.string()) +
                                " CORVELANE_DATA_DIR=" + CorvelaneTest::shellQuote(data.string()) + " " +
                                CorvelaneTest::shellQuote(CorvelaneTest::playerProgram().string()) +
                                " somefile --crash-test 2>/dev/null; echo $?";
    const CorvelaneTest::CommandResult result = CorvelaneTest::runCommand(command);
    EXPECT_EQ(result.output, "139\n");  // 128 + SIGSEGV
    int dumps = 0, texts = 0;
    std::error_code error;
    // With the error code overload an unreadable folder gives an empty loop instead of an
    // exception, and the counts of 0 then fail below.
    for (const fs::directory_entry& entry : fs::directory_iterator(data, error)) {
        const std::string name = entry.path().filename().string();
        // Each comparison adds 1 or 0. The file crash_pending.txt has an underscore after "crash",
        // so it is not counted among the texts.
        dumps += name.starts_with("crash-") && name.ends_with(".dmp");
        texts += name.starts_with("crash-") && name.ends_with(".txt");
    }
    EXPECT_EQ(dumps, 1);
    EXPECT_EQ(texts, 1);
    EXPECT_TRUE(fs::is_regular_file(data / "crash_pending.txt"));
}

// A restart from the language question: the window steps aside (unpublished, lock released)
// before the new process starts, so that process runs at once as the one player (not after a
// second start's tries) and holds the lock, and a third start hands its file to it.
TEST_F(SecondStart, ARestartedPlayerRunsAndTakesTheNextStart)
{
    CorvelaneTest::startWithFreshSettings();
    // The test process itself plays the first player here, with a real window, so no other
    // instance may hold the lock at this point.
    ASSERT_FALSE(CorvelaneVideo::isAnotherInstanceRunning());
    CorvelaneVideo::MainWindow window;
    window.releaseInstanceLock = CorvelaneVideo::releaseSingleInstance;
    window.show();
    ASSERT_TRUE(published(15000));

    window.stepAsideForRestart();
    // The channel must be gone before the new process starts; otherwise published() below could be
    // satisfied by the old window instead of the restarted player.
    EXPECT_FALSE(QFile::exists(channel()));
    QElapsedTimer clock;
    clock.start();
    auto restarted = start("restarted", {});
    ASSERT_TRUE(published(15000));
    EXPECT_LT(clock.elapsed(), 2500);  // a held lock would cost it 20 tries, 150 ms apart
    EXPECT_TRUE(restarted->running());
    // CreateMutexW also succeeds for a name that exists, and only the last error tells the two
    // cases apart, so it is read right after the call. Closing this handle leaves the restarted
    // player's own hold on the lock untouched.
    const win::HANDLE probe = win::CreateMutexW(nullptr, win::FALSE, u"Local\\CorvelaneVideo.SingleInstance");
    EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
    win::CloseHandle(probe);

    auto third = start("third", {clip});
    ASSERT_TRUE(third->finishedWithin(10000));
    EXPECT_EQ(third->exitCode(), 0);
    // Shows that the restarted process serves as the first player in full: it takes a file from a
    // later start and keeps running.
    EXPECT_TRUE(restarted->logsOpenFile(clip, 5000)) << restarted->seekLog().toStdString();
    EXPECT_TRUE(restarted->running());
}

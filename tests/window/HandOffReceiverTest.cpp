/*
 * Tests how a file path is handed to a running window as a tagged block of UTF-16 units with a
 * terminator. The first tests call makeHandOff and readHandOff directly on such blocks, including
 * ones that must be refused. The Receiver tests then send the same data as frames over a local
 * socket to a live MainWindow and look at both the reply and the window. A reply of 1 means
 * accepted and 0 refused; acting on the path may come after the reply.
 */
#include "tests/support/WindowTestKit.h"

#include "platform/window/TestSeam.h"
#include "platform/window/detail/CopyDataFrame.h"
#include "window/main/HandOffMessage.h"
#include "window/main/MainWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QSettings>

#include <gtest/gtest.h>

#include <ostream>

using namespace CorvelaneVideo;
using CorvelaneTest::waitUntil;

TEST(HandOffMessage, RoundTripsAPath)
{
    const std::u16string units = u"/videos/ß and 東京.mkv";
    const win::COPYDATASTRUCT data = makeHandOff(units);
    EXPECT_EQ(data.dwData, 0x43565731u);
    // The size is in bytes and includes the terminator, so an empty path still takes (0 + 1) * 2 =
    // 2. It reads back as an empty string, which is different from a refusal.
    EXPECT_EQ(data.cbData, (units.size() + 1) * 2);
    EXPECT_EQ(readHandOff(&data), QString::fromStdU16String(units));
    const win::COPYDATASTRUCT empty = makeHandOff(u"");
    EXPECT_EQ(empty.cbData, 2u);
    EXPECT_EQ(readHandOff(&empty), QString());
}

TEST(HandOffMessage, KeepsALeadingByteOrderMarkCharacter)
{
    const std::u16string units = u"\uFEFFname.mkv";
    const win::COPYDATASTRUCT data = makeHandOff(units);
    // The mark plus the eight characters of name.mkv make 9. Decoding that took the mark as a sign
    // of byte order would drop it and give 8.
    EXPECT_EQ(readHandOff(&data)->size(), 9);
}

TEST(HandOffMessage, TakesOnlyTheUnitsBeforeTheLastAndIgnoresWhatFollows)
{
    char16_t units[] = u"abcXY";
    win::COPYDATASTRUCT data{0x43565731, 7, units};  // 7 / 2 - 1 = 2 units
    // The last counted unit is dropped without having to be zero: here it is 'c'. X and Y lie
    // beyond the stated size.
    EXPECT_EQ(readHandOff(&data), QStringLiteral("ab"));
}

// One block that readHandOff must turn down. Size and withData are set apart from the real buffer,
// so a case can state a size that does not fit its data.
struct Refused {
    const char* name;
    win::ULONG_PTR tag;
    win::DWORD size;
    bool withData;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Refused.
void PrintTo(const Refused& c, std::ostream* out) { *out << c.name; }

class HandOffRefusal : public ::testing::TestWithParam<Refused> {};

TEST_P(HandOffRefusal, IsNotAccepted)
{
    // With its terminator this is 4 bytes, the size the tag cases state, so only the tag is wrong
    // there.
    char16_t units[] = u"x";
    const Refused c = GetParam();
    win::COPYDATASTRUCT data{c.tag, c.size, c.withData ? units : nullptr};
    EXPECT_FALSE(readHandOff(&data).has_value()) << c.name;
}

// The shifted tag has zero in its low 32 bits, so the right digits in the wrong half do not count.
// Sizes 0 and 1 hold no whole unit, and taking one off for the terminator would go below zero.
INSTANTIATE_TEST_SUITE_P(Window, HandOffRefusal,
                         ::testing::Values(Refused{"wrong tag", 0x43565732, 4, true},
                                           Refused{"tag in the high bits", win::ULONG_PTR(0x43565731) << 32, 4, true},
                                           Refused{"cbData 0", 0x43565731, 0, true},
                                           Refused{"cbData 1", 0x43565731, 1, true},
                                           Refused{"no data", 0x43565731, 4, false}));

namespace {

class Receiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        CorvelaneTest::startWithFreshSettings();
        window = std::make_unique<MainWindow>();
        window->show();
        channel = QString::fromStdString(win::windowseam::channelPath(u"CorvelaneVideo.MainWindow"));
    }

    // Sends one frame over a connection of its own; the reply, or nullopt when the receiver
    // hung up without one.
    std::optional<std::int64_t> send(std::uint64_t tag, std::uint32_t size, bool hasData, const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(channel);
        if (!waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }, 3000))
            return std::nullopt;
        std::vector<std::uint8_t> frame;
        win::COPYDATASTRUCT header{static_cast<win::ULONG_PTR>(tag), size, nullptr};
        frame = win::detail::encodeCopyDataFrame(header);
        // Overwrites the data flag after encoding, as the header's pointer is null here. A frame
        // can thus claim data or deny it independently of the bytes sent after it.
        frame[12] = hasData ? 1 : 0;
        socket.write(reinterpret_cast<const char*>(frame.data()), static_cast<qint64>(frame.size()));
        socket.write(bytes);
        socket.flush();
        // A hang-up ends the wait too, so the byte count is checked again afterwards. A reply that
        // arrives just before the hang-up still counts.
        if (!waitUntil([&] { return socket.bytesAvailable() >= 8 || socket.state() != QLocalSocket::ConnectedState; },
                       3000) ||
            socket.bytesAvailable() < 8)
            return std::nullopt;
        const QByteArray reply = socket.read(8);
        return win::detail::decodeReply(reinterpret_cast<const std::uint8_t*>(reply.constData()));
    }

    static QByteArray utf16(const QString& text)
    {
        // The + 1 takes in the terminator that QString::utf16() provides, so an empty text gives 2
        // bytes.
        QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), (text.size() + 1) * 2);
        return bytes;
    }

    std::unique_ptr<MainWindow> window;
    QString channel;
};

}  // namespace

TEST_F(Receiver, RefusesMalformedFramesWithZero)
{
    const QByteArray path = utf16(QStringLiteral("/nowhere.mkv"));
    const auto size = static_cast<std::uint32_t>(path.size());
    // Comparing with 0 asks for a real reply: a hang-up or timeout gives nullopt, which does not
    // equal 0.
    EXPECT_EQ(send(0x43565732, size, true, path), 0);
    EXPECT_EQ(send(std::uint64_t(0x43565731) << 32, size, true, path), 0);
    EXPECT_EQ(send(0x43565731, 0, true, {}), 0);
    EXPECT_EQ(send(0x43565731, 1, true, QByteArray(1, 'a')), 0);
    EXPECT_EQ(send(0x43565731, 4, false, {}), 0);
    // States 65538 bytes but sends none. A receiver that waited for them would not answer, and
    // send() would return nullopt.
    EXPECT_EQ(send(0x43565731, 64 * 1024 + 2, true, {}), 0);  // refused before its bytes are read
}

TEST_F(Receiver, AcceptsAPathAndOpensItLater)
{
    // The path has 14 characters, 15 units with the terminator, so 30 bytes. The reply only says
    // it was accepted; the banner naming the file shows that the window acted on it.
    EXPECT_EQ(send(0x43565731, 2 * 15, true, utf16(QStringLiteral("/nowhere/a.mkv"))), 1);
    EXPECT_TRUE(waitUntil([&] { return window->banner->text().contains(QStringLiteral("a.mkv")); }, 3000));
}

TEST_F(Receiver, AnEmptyPathOnlyBringsTheWindowBack)
{
    // Hidden first, so that becoming visible can only come from the message. The banner staying
    // hidden shows that no message was raised for the empty path.
    window->hide();
    EXPECT_EQ(send(0x43565731, 2, true, utf16(QString())), 1);
    EXPECT_TRUE(waitUntil([&] { return window->isVisible(); }, 3000));
    EXPECT_TRUE(window->banner->isHidden());
}

TEST_F(Receiver, AClosingWindowRefusesAndStopsPublishing)
{
    window->close();
    // Either outcome passes: a reply of 0, or nullopt because there was no connection or no
    // answer.
    EXPECT_NE(send(0x43565731, 2, true, utf16(QString())), 1);
}

// The title, the bound port, the port box and sending.
#include "ListeningFixture.h"

#include "support/TestSupport.h"

#include "framework/Label.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/Text.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"

#include <QComboBox>
#include <QMainWindow>
#include <QLineEdit>

#include "framework/Listbox.h"
#include "framework/Picture.h"
#include <QTest>

using namespace testing_support;

namespace {

std::string heading(quint16 port)
{
    return "Received UDP datagrams on port " + std::to_string(port);
}

} // namespace

class PortTest : public ProgramTest {
protected:
    // Moves the window off the fixed start port to one nobody else uses.
    quint16 moveToFreePort()
    {
        const quint16 port = FreeUdpPort();
        window->ComboBox1()->setText(std::to_string(port));
        return port;
    }
};

TEST(Title, showsTheVersionNumbersAsTheyAre)
{
    struct Case {
        int major, minor, bug;
        const char* title;
    };
    for (const Case& c : {Case{1, 2, 3, "Orvandel 1.2.3"}, Case{0, 0, 0, "Orvandel 0.0.0"},
                          Case{10, 0, 0, "Orvandel 10.0.0"}, Case{2, 10, 11, "Orvandel 2.10.11"}}) {
        fw::RuntimeInit();
        fw::RuntimePerformInitializers();
        fw::RuntimeSetExceptionHelper_(&orvandel::CallFunctionWithExceptionHandling_);
        orvandel::EarlyStartup_();
        orvandel::accessors::App()->x_SetVersionData_(c.major, c.minor, c.bug);
        orvandel::LateStartup_();
        EXPECT_EQ(orvandel::accessors::Window1()->title(), c.title);
        fw::RuntimePerformFinalizers();
        fw::RuntimeExit();
    }
}

TEST_F(PortTest, opensBoundTo6060AndNamesItAboveTheLog)
{
    if (!window->UDPSock1()->IsConnected())
        GTEST_SKIP() << "port 6060 is held by another program here";
    EXPECT_EQ(window->UDPSock1()->Port(), 6060);
    EXPECT_EQ(window->Label3()->Text(), heading(6060));
    EXPECT_TRUE(messages.empty());
}

struct PortTextCase {
    const char* text;
    const char* boxAfter;
    bool message;
    quint16 port;
};

void PrintTo(const PortTextCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class PortTextTest : public PortTest, public ::testing::WithParamInterface<PortTextCase> { };

TEST_P(PortTextTest, keepsThePortWithinRangeAndRebinds)
{
    const PortTextCase& c = GetParam();
    moveToFreePort();
    if (!PortCanBeBound(c.port))
        GTEST_SKIP() << "port " << c.port << " is held by another program here";
    messages.clear();

    window->ComboBox1()->setText(c.text);

    EXPECT_EQ(window->ComboBox1()->Text(), c.boxAfter);
    ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
    if (c.message) {
        EXPECT_EQ(messages[0], "Sorry, you can only use port 1024-65535");
    }
    EXPECT_TRUE(window->UDPSock1()->IsConnected());
    EXPECT_EQ(window->UDPSock1()->Port(), c.port);
    EXPECT_EQ(window->Label3()->Text(), heading(c.port));
    EXPECT_TRUE(unhandled.empty());
}

INSTANTIATE_TEST_SUITE_P(
    PortTexts, PortTextTest,
    ::testing::Values(PortTextCase{"1024", "1024", false, 1024}, PortTextCase{"6060", "6060", false, 6060},
                      PortTextCase{"65535", "65535", false, 65535}, PortTextCase{"1023", "1024", true, 1024},
                      PortTextCase{"65536", "65535", true, 65535}, PortTextCase{"0", "1024", true, 1024},
                      PortTextCase{"-5", "1024", true, 1024}, PortTextCase{"abc", "1024", true, 1024},
                      PortTextCase{"", "1024", true, 1024}, PortTextCase{"6060.5", "6060.5", false, 6061},
                      PortTextCase{"1e9", "65535", true, 65535}, PortTextCase{"nan", "1024", true, 1024},
                      PortTextCase{"  7000", "  7000", false, 7000}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_F(PortTest, choosingAListItemBindsItWithoutAMessage)
{
    moveToFreePort();
    for (int index : {0, 2, 1}) {
        const std::string item = window->ComboBox1()->List(index);
        if (!PortCanBeBound(quint16(std::stoi(item))))
            continue;
        window->ComboBox1()->comboBox()->setCurrentIndex(index);
        EXPECT_EQ(window->ComboBox1()->Text(), item);
        EXPECT_EQ(window->UDPSock1()->Port(), std::stoi(item));
        EXPECT_EQ(window->Label3()->Text(), "Received UDP datagrams on port " + item);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PortTest, typingOverThePortCorrectsAtTheFirstDigit)
{
    moveToFreePort();
    messages.clear();
    QComboBox* box = window->ComboBox1()->comboBox();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "7");
    EXPECT_EQ(window->ComboBox1()->Text(), "1024");
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(PortTest, failedBindShowsPortZeroAndTheNextSendBindsAgain)
{
    const quint16 port = FreeUdpPort();
    auto blocker = std::make_unique<UdpPeer>("0.0.0.0", port, /*exclusive=*/true);
    ASSERT_TRUE(blocker->bound());

    window->ComboBox1()->setText(std::to_string(port));
    EXPECT_FALSE(window->UDPSock1()->IsConnected());
    EXPECT_EQ(window->UDPSock1()->Port(), 0);
    EXPECT_EQ(window->Label3()->Text(), heading(0));

    blocker.reset();
    window->TextField1()->setText("127.0.0.1");
    window->PushButton1()->Push();
    EXPECT_TRUE(window->UDPSock1()->IsConnected());
    EXPECT_EQ(window->UDPSock1()->Port(), port);
    // Bound at last, and the heading says where.
    EXPECT_EQ(window->Label3()->Text(), heading(port));
}

TEST_F(PortTest, rebindToTheSamePortClosesAndBindsAgain)
{
    const quint16 port = moveToFreePort();
    window->ComboBox1_Change(*window->ComboBox1());
    EXPECT_TRUE(window->UDPSock1()->IsConnected());
    EXPECT_EQ(window->UDPSock1()->Port(), port);
}

TEST_F(PortTest, changeOfTheChosenItemAloneRebindsAndNamesThePort)
{
    const quint16 port = moveToFreePort();
    window->UDPSock1()->Close();
    window->Label3()->setText("Received UDP datagrams");
    messages.clear();

    window->ComboBox1_Change(*window->ComboBox1());

    EXPECT_TRUE(window->UDPSock1()->IsConnected());
    EXPECT_EQ(window->UDPSock1()->Port(), port);
    EXPECT_EQ(window->Label3()->Text(), heading(port));
    EXPECT_TRUE(messages.empty());
}

TEST_F(PortTest, theBoxIsCorrectedBeforeTheMessageShows)
{
    moveToFreePort();
    struct Case {
        const char* typed;
        const char* corrected;
    };
    for (const Case& c : {Case{"1023", "1024"}, Case{"65536", "65535"}}) {
        SCOPED_TRACE(c.typed);
        std::vector<std::string> boxWhileShown;
        fw::SetMsgBoxResponder(
            [&](const fw::String&) { boxWhileShown.push_back(window->ComboBox1()->Text()); });
        window->ComboBox1()->setText(c.typed);
        EXPECT_EQ(boxWhileShown, std::vector<std::string>{c.corrected});
    }
}

// A datagram that waits on the socket when the port is bound again is gone
// with the old socket; one that waits when Send finds the socket bound is not.
using PortRebindTest = ListeningTest;

TEST_F(PortRebindTest, rebindToTheSamePortDropsWhatWaitedOnTheOldSocket)
{
    UdpPeer peer;
    ASSERT_TRUE(peer.sendTo(port, "before the rebind"));
    window->ComboBox1_Change(*window->ComboBox1());
    ASSERT_EQ(window->UDPSock1()->Port(), port);

    deliver(peer, "after the rebind");
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(log().ListCount(), 1);
    EXPECT_TRUE(log().List(0).ends_with(" --> after the rebind"));
}

TEST_F(PortRebindTest, sendOnABoundSocketKeepsWhatWaitsOnIt)
{
    UdpPeer peer;
    ASSERT_TRUE(peer.sendTo(port, "waiting"));
    // Sent to the window's own port: it comes back to the window.
    window->TextField1()->setText("127.0.0.1");
    window->TextField4()->setText("sent");
    window->PushButton1()->Push();

    ASSERT_TRUE(WaitFor([&] { return log().ListCount() > 0 && log().List(0).ends_with(" --> sent"); }));
    ASSERT_EQ(log().ListCount(), 2);
    EXPECT_TRUE(log().List(1).ends_with(" --> waiting"));
}

struct SendCase {
    const char* name;
    std::string message;
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendTest : public PortTest, public ::testing::WithParamInterface<SendCase> { };

// The receiver binds 127.0.0.2 on the window's port: the more specific bind
// takes what is sent there, so the window's own socket doesn't.
TEST_P(SendTest, sendsExactlyTheMessageBytesToTheDestination)
{
    const quint16 port = moveToFreePort();
    UdpPeer receiver("127.0.0.2", port);
    ASSERT_TRUE(receiver.bound());

    window->TextField1()->setText("127.0.0.2");
    window->TextField4()->setText(GetParam().message);
    window->PushButton1()->Push();

    std::optional<Received> got = receiver.receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, GetParam().message);
    EXPECT_EQ(got->port, port); // sent from the window's own socket
}

INSTANTIATE_TEST_SUITE_P(Messages, SendTest,
                         ::testing::Values(SendCase{"Default", "Is there anybody out there?"},
                                           SendCase{"Empty", ""},
                                           SendCase{"MultiByte", "gr\xC3\xBC\xC3\x9F dich \xE2\x9C\x93"},
                                           SendCase{"Largest", std::string(65507, 'x')}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PortTest, sendBindsFirstWhenTheSocketIsNotBound)
{
    const quint16 port = moveToFreePort();
    window->UDPSock1()->Close();
    ASSERT_FALSE(window->UDPSock1()->IsConnected());
    UdpPeer receiver("127.0.0.2", port);
    window->TextField1()->setText("127.0.0.2");
    window->PushButton1()->Push();
    EXPECT_TRUE(window->UDPSock1()->IsConnected());
    EXPECT_TRUE(receiver.receive());
}

TEST_F(PortTest, unusableDestinationSendsNothingAndRaisesNothing)
{
    const quint16 port = moveToFreePort();
    UdpPeer receiver("127.0.0.2", port);
    for (const char* destination : {"", " ", "256.1.1.1", "1.2.3", "localhost", "::1", "127.0.0.2 "}) {
        window->TextField1()->setText(destination);
        window->PushButton1()->Push();
    }
    EXPECT_FALSE(receiver.receive(std::chrono::milliseconds(200)));
    EXPECT_TRUE(unhandled.empty());
    EXPECT_EQ(window->Listbox1()->ListCount(), 0);
}

TEST_F(PortTest, returnInAFieldPressesTheDefaultSendButton)
{
    const quint16 port = moveToFreePort();
    UdpPeer receiver("127.0.0.2", port);
    window->TextField1()->setText("127.0.0.2");
    window->TextField4()->setText("sent with Return");
    window->widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->widget()));
    QLineEdit* message = window->TextField4()->lineEdit();
    message->setFocus();
    QTest::keyClick(message, Qt::Key_Return);
    std::optional<Received> got = receiver.receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, "sent with Return");
}

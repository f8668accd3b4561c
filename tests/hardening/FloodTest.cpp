// Floods of datagrams from another thread while the user types and clicks:
// the window keeps answering, its memory stays bounded, and every datagram
// that its socket took in raises its event (the ones the system dropped for a
// full receive buffer never reached the program, and the socket counts the
// ones it dropped for a full queue of its own).
#include "FloodSupport.h"

#include "window/ListeningFixture.h"

#include "framework/Label.h"
#include "framework/PushButton.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace std::chrono_literals;
using namespace testing_support;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back (up to 256 MiB) to catch late use,
// and slows every handler down.
constexpr long kResidentGrowthKiB = 512 * 1024;
#else
constexpr long kResidentGrowthKiB = 64 * 1024;
#endif

// A socket that kept the UI thread until its queue was empty would handle
// the whole flood between two ticks of a 10 ms timer; one that gives the
// thread back every few milliseconds handles a few hundred.
constexpr int kMostBetweenTicks = 10000;
// Time itself is checked loosely: other programs may take the processor.
constexpr auto kLateness = 2000ms;

class FloodTest : public ListeningTest {
protected:
    // Runs the events until the socket holds no datagram, in the system's
    // buffer or in its own queue, and all senders are done: from then on the
    // count of handled events is final.
    void drain(const std::vector<const flood::Sender*>& senders)
    {
        fw::UDPSocket& socket = *window->UDPSock1();
        const int fd = socket.Handle();
        ASSERT_TRUE(flood::Pump(
            [&] {
                for (const flood::Sender* s : senders) {
                    if (!s->done())
                        return false;
                }
                // The system's first: what leaves it is in the queue by then.
                return flood::CountersOf(fd).queuedBytes == 0 && socket.QueuedCount_() == 0;
            },
            60s));
    }

    // Events raised against datagrams the socket took in (those sent, less
    // those the system dropped at the socket and those the socket dropped from
    // its queue): equal, unless the system dropped some before they reached
    // any socket, which only bounds the count from below.
    static void expectOneEventPerDatagramTakenIn(int events, int sent, uint64_t socketDrops,
                                                 uint64_t backlogDrops)
    {
        const int64_t takenIn = int64_t(sent) - int64_t(socketDrops);
        if (backlogDrops == 0) {
            EXPECT_EQ(events, takenIn);
        } else {
            EXPECT_LE(events, takenIn);
            EXPECT_GE(events, takenIn - int64_t(backlogDrops));
        }
    }

    void postKey(QWidget* target, char key)
    {
        const auto code = Qt::Key(Qt::Key_A + (key - 'a'));
        QCoreApplication::postEvent(
            target, new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, QString(QLatin1Char(key))));
        QCoreApplication::postEvent(
            target, new QKeyEvent(QEvent::KeyRelease, code, Qt::NoModifier, QString(QLatin1Char(key))));
    }
};

TEST_F(FloodTest, windowAnswersTheUserAndRaisesOneEventPerDatagramTakenIn)
{
    constexpr int kDatagrams = 200000;
    UdpPeer peer;
    for (int i = 0; i < 150; ++i)
        deliver(peer, "warm-up");
    const int fd = window->UDPSock1()->Handle();
    const flood::SocketCounters before = flood::CountersOf(fd);
    ASSERT_TRUE(before.found);
    const uint64_t queueDropsBefore = window->UDPSock1()->DroppedCount_();
    const uint64_t backlogBefore = flood::BacklogDrops();
    const long residentBefore = flood::ResidentKiB();
    const int handledBefore = handled;

    QLineEdit* message = window->TextField4()->lineEdit();
    message->end(false);
    const std::string messageBefore = window->TextField4()->Text();
    QListView* rows = window->Listbox1()->view();
    std::string typed;
    std::chrono::milliseconds worstKey{0};
    int clears = 0;

    flood::Sender sender(port, kDatagrams);
    // The UI thread looks away until a queue is full, the system's or the
    // socket's own, so that the window starts on as much as they hold for it.
    const auto fullBy = std::chrono::steady_clock::now() + 30s;
    while (flood::CountersOf(fd).drops == before.drops &&
           window->UDPSock1()->DroppedCount_() == queueDropsBefore && !sender.done() &&
           std::chrono::steady_clock::now() < fullBy)
        std::this_thread::sleep_for(1ms);
    flood::Ticker ticker(handled);
    // The user, meanwhile: keys posted one at a time through the event queue,
    // each given 5 s to arrive; a click on a row, and now and then on Clear.
    for (int i = 0; i < 1000 && !(sender.done() && i >= 60); ++i) {
        const char key = char('a' + i % 26);
        typed += key;
        QElapsedTimer sinceKey;
        sinceKey.start();
        postKey(message, key);
        ASSERT_TRUE(flood::Pump([&] { return window->TextField4()->Text() == messageBefore + typed; }, 5s))
            << "key " << i;
        worstKey = std::max(worstKey, std::chrono::milliseconds(sinceKey.elapsed()));

        if (i == 5) {
            const QRect first = rows->visualRect(rows->model()->index(0, 0));
            QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, first.center());
            EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
        } else if (i % 20 == 19) {
            QTest::mouseClick(window->PushButton2()->widget(), Qt::LeftButton);
            EXPECT_EQ(log().ListCount(), 0);
            ++clears;
        }
    }
    sender.join();
    drain({&sender});

    const flood::SocketCounters after = flood::CountersOf(fd);
    ASSERT_TRUE(after.found);
    expectOneEventPerDatagramTakenIn(handled - handledBefore, sender.sent(),
                                     after.drops - before.drops +
                                         (window->UDPSock1()->DroppedCount_() - queueDropsBefore),
                                     flood::BacklogDrops() - backlogBefore);
    EXPECT_TRUE(unhandled.empty());
    EXPECT_EQ(sender.sent(), kDatagrams);
    EXPECT_GE(clears, 3);
    EXPECT_LE(log().ListCount(), 100);
    EXPECT_EQ(window->TextField4()->Text(), messageBefore + typed);
    EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
    EXPECT_LT(worstKey, kLateness);
    EXPECT_LT(ticker.worstGap(), kLateness);
    EXPECT_LT(ticker.worstHandledBetweenTicks(), kMostBetweenTicks);
    EXPECT_LT(flood::ResidentKiB() - residentBefore, kResidentGrowthKiB);
}

// The port change closes the socket under the flood; the events go on from
// the new port, one per datagram it takes in.
TEST_F(FloodTest, portChangeMidFloodMovesTheEventsToTheNewPort)
{
    const quint16 oldPort = port;
    flood::Ticker ticker(handled);
    flood::Sender toOldPort(oldPort, 100000);
    ASSERT_TRUE(flood::Pump([&] { return handled >= 2000 || toOldPort.done(); }, 60s));
    ASSERT_GT(handled, 0);

    const quint16 newPort = FreeUdpPort();
    QLineEdit* box = window->ComboBox1()->comboBox()->lineEdit();
    box->selectAll();
    box->insert(QString::number(newPort));
    ASSERT_TRUE(window->UDPSock1()->IsConnected());
    ASSERT_EQ(window->UDPSock1()->Port(), newPort);
    EXPECT_EQ(window->Label3()->Text(), "Received UDP datagrams on port " + std::to_string(newPort));
    const int handledAtChange = handled;
    const int fd = window->UDPSock1()->Handle();
    const uint64_t queueDropsAtChange = window->UDPSock1()->DroppedCount_();
    const uint64_t backlogBefore = flood::BacklogDrops();

    flood::Sender toNewPort(newPort, 50000);
    toOldPort.join();
    toNewPort.join();
    drain({&toOldPort, &toNewPort});

    const flood::SocketCounters after = flood::CountersOf(fd);
    ASSERT_TRUE(after.found);
    expectOneEventPerDatagramTakenIn(handled - handledAtChange, toNewPort.sent(),
                                     after.drops + (window->UDPSock1()->DroppedCount_() - queueDropsAtChange),
                                     flood::BacklogDrops() - backlogBefore);
    EXPECT_GT(handled, handledAtChange);
    EXPECT_TRUE(unhandled.empty());
    EXPECT_TRUE(messages.empty());
    // The old port was let go.
    EXPECT_TRUE(UdpPeer("0.0.0.0", oldPort, /*exclusive=*/true).bound());
    EXPECT_LT(ticker.worstGap(), kLateness);
    EXPECT_LT(ticker.worstHandledBetweenTicks(), kMostBetweenTicks);
}

} // namespace

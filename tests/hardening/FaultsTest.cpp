// Faults from outside the program: a port another program holds, and row
// pictures missing from the resources.
#include "window/ListeningFixture.h"

#include "framework/Label.h"
#include "framework/PushButton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace testing_support;

// The program's row pictures, compiled into its resources as "row_pictures",
// taken out and put back. Outside any namespace: the macros declare Qt's
// functions for it where they stand.
void removeRowPictures()
{
    Q_CLEANUP_RESOURCE(row_pictures);
}

void restoreRowPictures()
{
    Q_INIT_RESOURCE(row_pictures);
}

namespace {

std::string heading(int port)
{
    return "Received UDP datagrams on port " + std::to_string(port);
}

class FaultTest : public ListeningTest {
protected:
    void typePort(const std::string& text)
    {
        QLineEdit* edit = window->ComboBox1()->comboBox()->lineEdit();
        edit->selectAll();
        edit->insert(QString::fromStdString(text));
    }

    void clickSend() { QTest::mouseClick(window->PushButton1()->widget(), Qt::LeftButton); }

    // A port that another program holds without sharing, and the window told
    // to listen there: it can't, and says port 0.
    quint16 takenPort()
    {
        const quint16 taken = FreeUdpPort();
        holder = std::make_unique<UdpPeer>("0.0.0.0", taken, /*exclusive=*/true);
        EXPECT_TRUE(holder->bound());
        typePort(std::to_string(taken));
        EXPECT_FALSE(window->UDPSock1()->IsConnected());
        EXPECT_EQ(window->UDPSock1()->Port(), 0);
        EXPECT_EQ(window->Label3()->Text(), heading(0));
        return taken;
    }

    std::unique_ptr<UdpPeer> holder;
};

TEST_F(FaultTest, takenPortIsBoundAtTheNextPortChangeOnceFree)
{
    const quint16 taken = takenPort();
    holder.reset();

    typePort(std::to_string(taken) + " "); // the same port, typed again
    EXPECT_TRUE(window->UDPSock1()->IsConnected());
    EXPECT_EQ(window->UDPSock1()->Port(), taken);
    EXPECT_EQ(window->Label3()->Text(), heading(taken));
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(unhandled.empty());
}

// While the port stays taken, Send tries to bind again, fails again, and the
// datagram still leaves, from a port the system picks.
TEST_F(FaultTest, sendWhileThePortIsTakenSendsFromAnotherPortAndStaysUnbound)
{
    const quint16 taken = takenPort();
    window->TextField1()->setText("127.0.0.1");
    window->TextField4()->setText("while taken");
    clickSend();

    std::optional<Received> got = holder->receive();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->data, "while taken");
    EXPECT_NE(got->port, taken);
    EXPECT_FALSE(window->UDPSock1()->IsConnected());
    EXPECT_EQ(window->Label3()->Text(), heading(0));
    EXPECT_TRUE(unhandled.empty());
}

// Missing pictures are no error: rows go without, and every later use looks
// for them again until they load; from then on they are loaded no more.
TEST_F(FaultTest, missingPicturesLeaveRowsBareAndAreLookedForAgain)
{
    if (fw::PictureLoadCount() > 0)
        GTEST_SKIP() << "the pictures were looked for earlier in this process";
    removeRowPictures();
    UdpPeer peer;
    window->SelectedIP()->setText("127.0.0.1"); // every datagram runs the highlight pass too

    int loads = fw::PictureLoadCount();
    for (const char* payload : {"a", "b"}) {
        deliver(peer, payload);
        EXPECT_GT(fw::PictureLoadCount(), loads) << payload;
        loads = fw::PictureLoadCount();
    }
    ASSERT_EQ(log().ListCount(), 2);
    EXPECT_FALSE(log().RowPicture(0));
    EXPECT_FALSE(log().RowPicture(1));
    EXPECT_TRUE(unhandled.empty());

    restoreRowPictures();
    deliver(peer, "c");
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(hasForward(row)) << row;
    loads = fw::PictureLoadCount();
    deliver(peer, "d");
    EXPECT_EQ(fw::PictureLoadCount(), loads);
    EXPECT_TRUE(unhandled.empty());
}

} // namespace

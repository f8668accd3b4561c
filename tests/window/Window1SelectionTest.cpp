// Choosing a sender from the log, typing one, and clearing the log, through
// the real controls.
#include "ListeningFixture.h"

#include "framework/PushButton.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace testing_support;

class SelectionTest : public ListeningTest {
protected:
    void clickRow(int row)
    {
        QListView* view = log().view();
        const QRect r = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    }

    void typeIntoSelectedIP(const QString& text)
    {
        QLineEdit* edit = window->SelectedIP()->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(SelectionTest, clickingARowChoosesItsSenderInEitherMode)
{
    UdpPeer a("127.0.0.1"), b("127.0.0.2");
    deliver(a, "from a");
    deliver(b, "from b");
    window->SelectedIP()->setText("something else");

    clickRow(1);
    EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
    EXPECT_TRUE(hasForward(1));
    EXPECT_FALSE(hasForward(0));

    window->PopupMenu1()->setListIndex(1);
    clickRow(0);
    EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.2");
    EXPECT_TRUE(hasForward(0));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SelectionTest, deselectingChangesNothing)
{
    UdpPeer a;
    deliver(a, "x");
    clickRow(0);
    ASSERT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
    log().setListIndex(-1);
    EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
    EXPECT_TRUE(hasForward(0));
}

TEST_F(SelectionTest, aStoredValueThatCantBeReadClearsTheSelectionAndGoesOn)
{
    UdpPeer a;
    deliver(a, "x");
    deliver(a, "y");
    window->SelectedIP()->setText("kept");
    // An object has no text: converting it raises.
    log().setRowTag(1, fw::Variant(fw::Ref<fw::Object>(window.get())));

    clickRow(1);
    EXPECT_EQ(log().ListIndex(), -1);
    EXPECT_EQ(window->SelectedIP()->Text(), "kept");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(unhandled.empty());

    clickRow(0); // and the program goes on
    EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
}

TEST_F(SelectionTest, typingMarksExactlyTheRowsOfTheWholeAddress)
{
    UdpPeer a("127.0.0.1"), b("127.0.0.2");
    deliver(a, "1");
    deliver(b, "2");
    deliver(a, "3");
    typeIntoSelectedIP("127.0.0.");
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(hasForward(row)) << "a prefix matches nothing";
    typeIntoSelectedIP("1");
    EXPECT_TRUE(hasForward(0));
    EXPECT_FALSE(hasForward(1));
    EXPECT_TRUE(hasForward(2));
}

TEST_F(SelectionTest, emptyingTheFieldBlanksEveryMarker)
{
    UdpPeer a;
    deliver(a, "1");
    deliver(a, "2");
    typeIntoSelectedIP("127.0.0.1");
    ASSERT_TRUE(hasForward(0));
    window->SelectedIP()->lineEdit()->selectAll();
    QTest::keyClick(window->SelectedIP()->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(window->SelectedIP()->Text(), "");
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(log().RowPicture(row).get(), orvandel::blank_16x16().get());
}

TEST_F(SelectionTest, clearEmptiesTheLogAndKeepsEverySetting)
{
    UdpPeer a;
    deliver(a, "1");
    deliver(a, "2");
    clickRow(0);
    window->PopupMenu1()->setListIndex(1);
    window->TextField3()->setText("50");

    auto* button = qobject_cast<QPushButton*>(window->PushButton2()->widget());
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(log().ListCount(), 0);
    EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
    EXPECT_EQ(window->PopupMenu1()->ListIndex(), 1);
    EXPECT_EQ(window->TextField3()->Text(), "50");
    EXPECT_EQ(window->UDPSock1()->Port(), port);

    deliver(a, "after");
    ASSERT_EQ(log().ListCount(), 1);
    EXPECT_TRUE(hasForward(0));
}

TEST_F(SelectionTest, emptyLogMakesTypingAndClearingHarmless)
{
    typeIntoSelectedIP("1.2.3.4");
    window->PushButton2()->Push();
    EXPECT_EQ(log().ListCount(), 0);
    EXPECT_TRUE(unhandled.empty());
}

// The datagram log: rows, markers, filter, and the limit.
#include "ListeningFixture.h"

#include "framework/PushButton.h"
#include "framework/Runtime.h"

#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <map>
#include <random>

using namespace testing_support;

using LogTest = ListeningTest;

// Four datagrams are logged under a fixed clock, and the newest row is always row 0. An empty
// payload still makes a row ending in " --> ". The UTF-8 bytes must come back unchanged. The row
// tag holds the sender address alone.
TEST_F(LogTest, rowShowsTwoDigitTimeSenderAndPayloadNewestFirst)
{
    // The fields read as year, month, day, hour, minute, second, so this moment formats as
    // "@07:03.09".
    fw::SetClockForTesting([] { return fw::LocalTime{2026, 12, 12, 7, 3, 9}; });
    UdpPeer peer;
    for (const std::string payload : {"hello", "", "two words", "gr\xC3\xBC\xC3\x9F"}) {
        deliver(peer, payload);
        EXPECT_EQ(log().List(0),
                  "@07:03.09 --> 127.0.0.1:" + std::to_string(peer.port()) + " --> " + payload);
        EXPECT_EQ(log().RowTag(0).toString(), "127.0.0.1");
    }
    EXPECT_EQ(log().ListCount(), 4);
    // The first payload, "hello", has been pushed down to row 3 by the three later ones.
    EXPECT_EQ(log().List(3).substr(log().List(3).size() - 5), "hello");
}

TEST_F(LogTest, timeFieldsComeFromOneMomentWithLeadingZeros)
{
    UdpPeer peer;
    for (const fw::LocalTime t : {fw::LocalTime{2026, 1, 1, 0, 0, 0}, fw::LocalTime{2026, 1, 1, 23, 59, 59},
                                  fw::LocalTime{2026, 1, 1, 10, 5, 30}}) {
        // The clock lambda copies t because it is still called after this loop pass ends.
        fw::SetClockForTesting([t] { return t; });
        deliver(peer, "x");
        char expected[16];
        // For 10:05:30 this gives "@10:05.30 ", the 10 characters compared below.
        std::snprintf(expected, sizeof expected, "@%02d:%02d.%02d ", t.hour, t.minute, t.second);
        EXPECT_EQ(log().List(0).substr(0, 10), expected);
    }
}

TEST_F(LogTest, highlightModeWithoutChoiceLogsEveryRowBlank)
{
    // The two peers send from different loopback addresses, so the window sees two distinct
    // senders.
    UdpPeer a("127.0.0.1"), b("127.0.0.2");
    deliver(a, "1");
    deliver(b, "2");
    ASSERT_EQ(log().ListCount(), 2);
    EXPECT_TRUE(hasBlank(0));
    EXPECT_TRUE(hasBlank(1));
}

TEST_F(LogTest, highlightModeMarksEveryRowOfTheChosenSender)
{
    UdpPeer a("127.0.0.1"), b("127.0.0.2");
    deliver(a, "1");
    deliver(b, "2");
    window->SelectedIP()->setText("127.0.0.2");
    deliver(a, "3");
    deliver(b, "4");
    ASSERT_EQ(log().ListCount(), 4);
    const bool expectForward[] = {true, false, true, false}; // rows 0..3: b, a, b, a
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(hasForward(row), expectForward[row]) << row;
}

TEST_F(LogTest, filterModeAdmitsOnlyTheWholeChosenAddress)
{
    UdpPeer a("127.0.0.1"), b("127.0.0.2");
    // Row 1 of the mode popup is filter mode.
    window->PopupMenu1()->setListIndex(1);

    deliver(a, "no choice"); // empty choice: nothing is logged
    EXPECT_EQ(log().ListCount(), 0);

    // A prefix and copies padded with a space are all rejected, so the match is exact: no trimming
    // and no prefix match.
    for (const char* almost : {"127.0.0.", "127.0.0.1 ", " 127.0.0.1"}) {
        window->SelectedIP()->setText(almost);
        deliver(a, "almost");
        EXPECT_EQ(log().ListCount(), 0) << almost;
    }

    window->SelectedIP()->setText("127.0.0.1");
    deliver(a, "in");
    deliver(b, "out");
    ASSERT_EQ(log().ListCount(), 1);
    EXPECT_TRUE(hasForward(0));
    EXPECT_EQ(log().RowTag(0).toString(), "127.0.0.1");
}

TEST_F(LogTest, droppedDatagramStillTrimsAndHighlights)
{
    UdpPeer a("127.0.0.1"), b("127.0.0.2");
    for (int i = 0; i < 5; ++i)
        deliver(i % 2 ? a : b, std::to_string(i));
    window->PopupMenu1()->setListIndex(1);
    window->SelectedIP()->setText("127.0.0.1");
    window->TextField3()->setText("2");
    // Repaint the markers by hand so the dropped datagram's pass shows.
    for (int row = 0; row < log().ListCount(); ++row)
        log().setRowPicture(row, nullptr);

    deliver(b, "dropped");
    ASSERT_EQ(log().ListCount(), 2);
    EXPECT_EQ(log().List(0).substr(log().List(0).size() - 1), "4");
    EXPECT_TRUE(hasBlank(0)); // from 127.0.0.2
    EXPECT_TRUE(hasForward(1)); // from 127.0.0.1
}

TEST_F(LogTest, modePopupWithNoRowLogsLikeHighlightMode)
{
    UdpPeer a;
    // With no row chosen in the mode popup, the datagram is logged as in highlight mode.
    window->PopupMenu1()->setListIndex(-1);
    deliver(a, "x");
    EXPECT_EQ(log().ListCount(), 1);
}

// Each case holds the text typed into the limit field and the rows left after five datagrams.
struct LimitCase {
    const char* limit;
    int rowsAfter; // after 5 datagrams
};

// Test failures print the limit text instead of raw struct bytes.
void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << '"' << c.limit << '"';
}

class LimitTest : public LogTest, public ::testing::WithParamInterface<LimitCase> { };

// Payloads "0" to "4" are logged newest first, so row r must end with the digit 4 - r.
TEST_P(LimitTest, keepsTheNewestRowsWithinTheLimit)
{
    UdpPeer peer;
    window->TextField3()->setText(GetParam().limit);
    for (int i = 0; i < 5; ++i)
        deliver(peer, std::to_string(i));
    ASSERT_EQ(log().ListCount(), GetParam().rowsAfter);
    for (int row = 0; row < log().ListCount(); ++row)
        EXPECT_EQ(log().List(row).back(), char('4' - row));
    EXPECT_TRUE(unhandled.empty());
}

// The limit text is read as a number and truncated, so "2.5" keeps 2 rows and "0.5" keeps none.
// Negative, non-numeric, empty, nan and inf values keep no rows, while 1e308 keeps all five. Tests
// are named by index because test names may not hold ".", "-" or be empty.
INSTANTIATE_TEST_SUITE_P(Limits, LimitTest,
                         ::testing::Values(LimitCase{"100", 5}, LimitCase{"3", 3}, LimitCase{"1", 1},
                                           LimitCase{"0", 0}, LimitCase{"0.5", 0}, LimitCase{"2.5", 2},
                                           LimitCase{"-5", 0}, LimitCase{"-1e308", 0}, LimitCase{"abc", 0},
                                           LimitCase{"", 0}, LimitCase{"nan", 0}, LimitCase{"1e308", 5},
                                           LimitCase{"inf", 0}),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// With the default limit, the 101st datagram removes "0". That leaves "100" at row 0 and "1" at
// row 99. Payloads have no spaces, so the text after the last space is the payload.
TEST_F(LogTest, theHundredAndFirstDatagramDropsTheOldest)
{
    UdpPeer peer;
    for (int i = 0; i < 101; ++i)
        deliver(peer, std::to_string(i));
    ASSERT_EQ(log().ListCount(), 100);
    EXPECT_EQ(log().List(0).substr(log().List(0).rfind(' ') + 1), "100");
    EXPECT_EQ(log().List(99).substr(log().List(99).rfind(' ') + 1), "1");
}

TEST_F(LogTest, loweringTheLimitTakesEffectAtTheNextDatagram)
{
    UdpPeer peer;
    for (int i = 0; i < 20; ++i)
        deliver(peer, std::to_string(i));
    // Setting the limit does not trim on its own. The log still holds 20 rows until the next
    // datagram arrives.
    window->TextField3()->setText("10");
    EXPECT_EQ(log().ListCount(), 20);
    // In filter mode with no chosen sender the next datagram is dropped, yet its pass still cuts
    // the log to the newest ten.
    window->PopupMenu1()->setListIndex(1); // the next one is dropped, and still trims
    deliver(peer, "dropped");
    ASSERT_EQ(log().ListCount(), 10);
    EXPECT_EQ(log().List(0).substr(log().List(0).rfind(' ') + 1), "19");
}

// With a limit of 3, the selected row 2 is the oldest ("0"), which the fourth datagram removes.
// The selection is cleared, and the typed sender text is left as it was.
TEST_F(LogTest, selectedOldestRowIsDeselectedBeforeItGoes)
{
    UdpPeer peer;
    window->TextField3()->setText("3");
    for (int i = 0; i < 3; ++i)
        deliver(peer, std::to_string(i));
    log().setListIndex(2);
    window->SelectedIP()->setText("chosen");
    deliver(peer, "3");
    EXPECT_EQ(log().ListCount(), 3);
    EXPECT_EQ(log().ListIndex(), -1);
    EXPECT_EQ(window->SelectedIP()->Text(), "chosen");
}

TEST_F(LogTest, trimClearsTheSelectionWhileTheSelectedRowIsStillThere)
{
    UdpPeer peer;
    window->TextField3()->setText("3");
    for (int i = 0; i < 3; ++i)
        deliver(peer, std::to_string(i));
    log().setListIndex(2);
    // The row counts that a Change handler of the log sees, in order.
    std::vector<int32_t> countsAtChange;
    // This handler is added after the window's own and records the row count at every Change event
    // of the log.
    controls_test::On(log(), "Change", [&](fw::Object& list) {
        countsAtChange.push_back(static_cast<fw::Listbox&>(list).ListCount());
    });

    // The new row pushes the selected one to the end, four rows long, and
    // the trim pass lets go of the selection before it takes that row away.
    deliver(peer, "3");
    // Exactly one Change fires, at 4 rows: after the new row goes in and before the extra row is
    // removed.
    EXPECT_EQ(countsAtChange, std::vector<int32_t>{4});
    EXPECT_EQ(log().ListCount(), 3);
    EXPECT_EQ(log().ListIndex(), -1);
}

// With no chosen sender, only the new row is marked. Older rows keep whatever picture they hold,
// even none or a hand-set forward marker.
TEST_F(LogTest, withNoChosenSenderOlderRowsKeepTheirPictures)
{
    UdpPeer peer;
    for (int i = 0; i < 3; ++i)
        deliver(peer, std::to_string(i));
    ASSERT_EQ(window->SelectedIP()->Text(), "");
    ASSERT_EQ(window->PopupMenu1()->ListIndex(), 0);
    // Both pictures must have loaded. Otherwise the pointer comparisons in hasForward and hasBlank
    // could match two nulls.
    ASSERT_TRUE(orvandel::forwd_16x16());
    ASSERT_TRUE(orvandel::blank_16x16());
    // After the next datagram these rows shift down to rows 2 and 3.
    log().setRowPicture(1, nullptr);
    log().setRowPicture(2, orvandel::forwd_16x16());

    deliver(peer, "3");
    ASSERT_EQ(log().ListCount(), 4);
    EXPECT_TRUE(hasBlank(0));
    EXPECT_TRUE(hasBlank(1));
    EXPECT_EQ(log().RowPicture(2), nullptr);
    EXPECT_TRUE(hasForward(3));
}

TEST_F(LogTest, burstOfAThousandGivesAThousandEventsAndTheNewestHundredInOrder)
{
    UdpPeer peer;
    // All 1000 datagrams are sent without waiting. The count must then reach exactly 1000, one
    // event per datagram, and the newest hundred rows must keep arrival order.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(peer.sendTo(port, std::to_string(i)));
    ASSERT_TRUE(WaitFor([&] { return handled >= 1000; }, std::chrono::seconds(20)));
    EXPECT_EQ(handled, 1000);
    ASSERT_EQ(log().ListCount(), 100);
    for (int row = 0; row < 100; ++row)
        EXPECT_EQ(log().List(row).substr(log().List(row).rfind(' ') + 1), std::to_string(999 - row));
}

TEST_F(LogTest, picturesAreLoadedOnceAndShared)
{
    UdpPeer peer;
    window->SelectedIP()->setText("127.0.0.1");
    deliver(peer, "a");
    // The count is taken after the first delivery, so any first load is left out.
    const int loads = fw::PictureLoadCount();
    deliver(peer, "b");
    deliver(peer, "c");
    EXPECT_EQ(fw::PictureLoadCount(), loads);
    ASSERT_TRUE(orvandel::forwd_16x16());
    // Rows 0 and 2 hold the same Picture object, not two loads of it.
    EXPECT_EQ(log().RowPicture(0).get(), log().RowPicture(2).get());
    EXPECT_EQ(orvandel::forwd_16x16()->Width(), 16);
    EXPECT_EQ(orvandel::blank_16x16()->Height(), 16);
}

// Long random runs of what a user does: after every step each row shows the
// marker that marking every row in full, by the rules, would have left: on
// every datagram and every change of the chosen sender while one is typed,
// the rows of the chosen sender carry the forward marker and all others the
// blank one; while none is typed, a row keeps the marker it was logged with.
class MarkerSequenceTest : public ListeningTest, public ::testing::WithParamInterface<unsigned> {
protected:
    // This is the marker a full marking pass would give a row.
    enum class Marker { Blank, Forward };

    void SetUp() override
    {
        ListeningTest::SetUp();
        // This handler is added after the window's own, so it counts every TextChange event of the
        // chosen sender.
        controls_test::On(*window->SelectedIP(), "TextChange", [this](fw::Object&) { ++textChanges; });
    }

    // Every row's number, from the payload "#<n>" that ends its text.
    int numberOf(int row)
    {
        // The payload "#<n>" ends every row, so the digits after the last '#' are the datagram
        // number.
        const fw::String text = log().List(row);
        return std::stoi(text.substr(text.rfind('#') + 1));
    }

    // The full pass: every row by its stored sender.
    void markAll()
    {
        // A row is forward only when its stored tag equals the chosen text exactly.
        const fw::String chosen = window->SelectedIP()->Text();
        for (int row = 0; row < log().ListCount(); ++row)
            expected[numberOf(row)] =
                log().RowTag(row).toString() == chosen ? Marker::Forward : Marker::Blank;
    }

    // A row must show exactly one of the two markers, so a row with no picture fails both checks.
    void expectEveryRowAsMarkedInFull(const std::string& step)
    {
        for (int row = 0; row < log().ListCount(); ++row) {
            const auto e = expected.find(numberOf(row));
            ASSERT_NE(e, expected.end()) << step << ": row " << row;
            const bool forward = e->second == Marker::Forward;
            ASSERT_EQ(hasForward(row), forward) << step << ": row " << row << " of " << log().ListCount();
            ASSERT_EQ(hasBlank(row), !forward) << step << ": row " << row << " of " << log().ListCount();
        }
    }

    // This is keyed by datagram number, so entries survive rows shifting, trimming and clearing.
    std::map<int, Marker> expected;
    int textChanges = 0;
};

TEST_P(MarkerSequenceTest, everyRowShowsWhatMarkingAllRowsWouldGive)
{
    std::mt19937 random(GetParam());
    // pick(n) returns a uniform value from 0 to n - 1, drawn from a generator seeded by the test
    // parameter.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };

    UdpPeer peers[] = {UdpPeer("127.0.0.1"), UdpPeer("127.0.0.2"), UdpPeer("127.0.0.3")};
    const char* const addresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.", "", "127.0.0.10"};
    const char* const limits[] = {"100", "60", "40", "25", "7", "2.5", "1", "0", "-3", "abc"};
    QListView* view = log().view();
    int next = 0;

    for (int step = 0; step < 400; ++step) {
        const int changesBefore = textChanges;
        std::string what;
        // Kinds 0 to 8 send a datagram, so 9 of every 16 steps on average. Kind k above 8 picks
        // case k - 8, so 12 sets a limit, 13 and 14 change the mode, and 15 rebinds.
        const int kind = pick(16);
        switch (kind < 9 ? 0 : kind - 8) {
        case 0: { // a datagram, logged or dropped
            const int sender = pick(3);
            const int number = next++;
            what = "datagram #" + std::to_string(number) + " from " + addresses[sender];
            deliver(peers[sender], "#" + std::to_string(number));
            // A logged datagram is at row 0 with the highest number, so this check fails when the
            // datagram was dropped or the limit left no rows. It gets forward in filter mode and
            // blank otherwise.
            if (log().ListCount() > 0 && numberOf(0) == number)
                expected[number] = window->PopupMenu1()->ListIndex() == 1 ? Marker::Forward : Marker::Blank;
            if (!window->SelectedIP()->Text().empty())
                markAll();
            break;
        }
        case 1: { // the sender typed over, or set
            const char* address = addresses[pick(6)];
            what = std::string("chosen sender \"") + address + "\"";
            QLineEdit* edit = window->SelectedIP()->lineEdit();
            // Non-empty choices are typed key by key half the time, and otherwise set directly.
            // The empty choice is always set, since typing nothing changes nothing.
            if (*address && pick(2)) {
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, address);
            } else {
                window->SelectedIP()->setText(address);
            }
            break;
        }
        case 2: { // a row clicked
            // With no rows there is nothing to click. The step is skipped along with its check.
            if (log().ListCount() == 0)
                continue;
            const int row = pick(log().ListCount());
            what = "click on row " + std::to_string(row);
            const QModelIndex index = view->model()->index(row, 0);
            // Scrolling first puts the row's rectangle inside the viewport, so the click lands on
            // it.
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            break;
        }
        case 3: // Clear, by button or by Escape
            what = "clear";
            // Escape goes to the content area, standing in for the Cancel button.
            if (pick(2))
                QTest::mouseClick(window->PushButton2()->widget(), Qt::LeftButton);
            else
                QTest::keyClick(window->content(), Qt::Key_Escape);
            ASSERT_EQ(log().ListCount(), 0) << what;
            break;
        case 4:
            what = std::string("limit ") + limits[pick(10)];
            // Stripping the six characters of "limit " leaves the picked limit text.
            window->TextField3()->setText(what.substr(6));
            break;
        case 5:
        case 6: {
            // The mode picked is -1 (no row), 0 (highlight) or 1 (filter).
            const int mode = pick(3) - 1;
            what = "mode " + std::to_string(mode);
            window->PopupMenu1()->setListIndex(mode);
            break;
        }
        case 7: // a new port, where the peers send from now on
            what = "rebind";
            // The fixture's port is updated too, so deliver sends to the new binding.
            port = FreeUdpPort();
            window->ComboBox1()->setText(std::to_string(port));
            ASSERT_EQ(window->UDPSock1()->Port(), port);
            break;
        }
        // Every change of the chosen sender's text re-marks every row, the
        // last one with the text it ends with.
        if (textChanges != changesBefore)
            markAll();
        // Each failure names the step number and its action, so a seeded run can be traced.
        expectEveryRowAsMarkedInFull("step " + std::to_string(step) + ", " + what);
    }
}

// Each seed gives a different, repeatable run of 400 steps.
INSTANTIATE_TEST_SUITE_P(Seeds, MarkerSequenceTest, ::testing::Values(1u, 2u, 3u, 4u));

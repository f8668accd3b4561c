// Hostile input through the real window: port texts, destinations, messages,
// log limits and datagrams that each end in a defined, safe state.
#include "window/ListeningFixture.h"

#include "framework/Label.h"
#include "framework/PushButton.h"

#include <QAbstractItemModel>
#include <QByteArrayView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace testing_support;

void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"';
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            *os << char(c.unicode());
        else
            *os << "\\u" << std::hex << int(c.unicode()) << std::dec;
    }
    *os << '"';
}

namespace {

// The only message box text a corrected port box should produce; PortTextTest compares the whole
// message list against a list holding just this.
const char* const kRangeMessage = "Sorry, you can only use port 1024-65535";

// Label3's text once the socket is bound; called with 0 it gives the text shown when the bind
// fails.
std::string heading(int port)
{
    return "Received UDP datagrams on port " + std::to_string(port);
}

// What a user can put into a line edit: UTF-8 text without control
// characters (a tab aside).
bool typeable(const std::string& text)
{
    // The cast matters: where char is signed, bytes 0x80 and up would compare below 0x20 and be
    // taken for control characters. Newlines, NUL and similar bytes send the text through setText
    // instead.
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return false;
    }
    // Invalid UTF-8 is also untypeable, because typeInto decodes with fromUtf8, which would
    // replace the bad bytes so the control would not give back the same bytes.
    return QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8();
}

// Code units as they stand (fromUtf16 would take a leading U+FEFF or U+FFFE
// for a byte order mark).
QString utf16(const std::u16string& text)
{
    // Builds straight from the code units, so expected texts such as the ByteOrderMark and
    // Noncharacter payloads keep their leading U+FEFF or U+FFFE.
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// The window listening on a free port, driven as a user drives it where the
// input can be typed (or pasted), and by code where it can't.
class HostileInputTest : public ListeningTest {
protected:
    // Acts like a paste over the whole box: selectAll first, so insert replaces the old text
    // instead of adding to it.
    void typeInto(QLineEdit* edit, const std::string& text)
    {
        edit->selectAll();
        edit->insert(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }

    // Whichever way the text goes in, the assertion checks that the field gives back exactly these
    // bytes, so the send that follows really uses this destination.
    void setDestination(const std::string& text)
    {
        if (typeable(text))
            typeInto(window->TextField1()->lineEdit(), text);
        else
            window->TextField1()->setText(text);
        ASSERT_EQ(window->TextField1()->Text(), text);
    }

    // A simulated left click on the button's widget, so the button's Action handler runs as it
    // does for a user.
    void clickSend() { QTest::mouseClick(window->PushButton1()->widget(), Qt::LeftButton); }

    // The order matters: destination, then message in TextField4, then the click that sends both.
    void send(const std::string& destination, const std::string& message)
    {
        setDestination(destination);
        window->TextField4()->setText(message);
        clickSend();
    }

    // The text the model gives the view, which can differ from List(row), the stored bytes:
    // invalid UTF-8 appears here as U+FFFD.
    QString shownRow(int row)
    {
        const QAbstractItemModel* model = log().model();
        return model->data(model->index(row, 0), Qt::DisplayRole).toString();
    }
};

// text goes into the port box; port is where the socket should end up bound, used only when that
// port is free.
struct PortTextCase {
    const char* name;
    std::string text;
    const char* corrected; // the box's text after the rebind; nil: left as typed
    int port;
};

void PrintTo(const PortTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class PortTextTest : public HostileInputTest, public ::testing::WithParamInterface<PortTextCase> { };

// For each text, checks the box's final text, that the range message appears at most once, and
// that the socket and heading agree with the port.
TEST_P(PortTextTest, endsOnAPortInRangeWithTheMessageOnceWhenCorrected)
{
    const PortTextCase& c = GetParam();
    // Taken first: whether the expected port can be bound decides which of the two outcomes below
    // the test checks.
    const bool canBind = PortCanBeBound(quint16(c.port));
    // Drops any messages from the fixture's own start, so only those caused by this text are
    // counted.
    messages.clear();

    // Typeable text goes through the real line edit as a user would enter it; anything else is set
    // through the control's own setter.
    if (typeable(c.text))
        typeInto(window->ComboBox1()->comboBox()->lineEdit(), c.text);
    else
        window->ComboBox1()->setText(c.text);

    // A null corrected means the text was usable as typed, for example "7004abc", and stays
    // untouched.
    EXPECT_EQ(window->ComboBox1()->Text(), c.corrected ? std::string(c.corrected) : c.text);
    if (c.corrected) {
        EXPECT_EQ(messages, std::vector<fw::String>{kRangeMessage});
    } else {
        EXPECT_TRUE(messages.empty());
    }
    if (canBind) {
        EXPECT_TRUE(window->UDPSock1()->IsConnected());
        EXPECT_EQ(window->UDPSock1()->Port(), c.port);
        // Bound means the socket's port and the heading both name the expected port, for example
        // 6060 for "6.06e3".
        EXPECT_EQ(window->Label3()->Text(), heading(c.port));
    } else {
        // Held by another program: the heading names port 0.
        EXPECT_FALSE(window->UDPSock1()->IsConnected());
        EXPECT_EQ(window->Label3()->Text(), heading(0));
    }
    // No exception reached the unhandled-exception observer while the text was handled.
    EXPECT_TRUE(unhandled.empty());
}

// Out-of-range values are clamped: "1023.9" becomes 1024 and "65535.1" becomes 65535. Values
// within range are rounded, so "65534.5" binds 65535 and "1024.4" binds 1024, and the text stays
// as typed. Non-ASCII digits and a leading no-break space are not read as numbers, so the port
// falls back to 1024.
INSTANTIATE_TEST_SUITE_P(
    Hostile, PortTextTest,
    ::testing::Values(PortTextCase{"TwentyDigits", "99999999999999999999", "65535", 65535},
                      PortTextCase{"FourHundredDigits", "1" + std::string(400, '0'), "65535", 65535},
                      PortTextCase{"MinusOne", "-1", "1024", 1024},
                      PortTextCase{"MinusTwentyDigits", "-99999999999999999999", "1024", 1024},
                      PortTextCase{"Word", "port", "1024", 1024},
                      PortTextCase{"HexForm", "0x1B59", "1024", 1024},
                      PortTextCase{"Infinity", "Infinity", "1024", 1024},
                      PortTextCase{"DigitsThenLetters", "7004abc", nullptr, 7004},
                      PortTextCase{"Exponent", "6.06e3", nullptr, 6060},
                      PortTextCase{"ExponentAtTheTop", "6.5535e4", nullptr, 65535},
                      PortTextCase{"ExponentPastTheTop", "6.5536E4", "65535", 65535},
                      PortTextCase{"ExponentOverflow", "1e400", "65535", 65535},
                      PortTextCase{"NegativeExponentOverflow", "-1e400", "1024", 1024},
                      PortTextCase{"Underflow", "7e-400", "1024", 1024},
                      PortTextCase{"BlanksAround", "  7001  ", nullptr, 7001},
                      PortTextCase{"TabBefore", "\t7002", nullptr, 7002},
                      PortTextCase{"PlusSign", "+7003", nullptr, 7003},
                      PortTextCase{"NoBreakSpaceBefore", "\u00A07005", "1024", 1024},
                      PortTextCase{"FullWidthDigits", "\uFF16\uFF10\uFF16\uFF10", "1024", 1024},
                      PortTextCase{"ArabicIndicDigits", "\u0666\u0660\u0666\u0660", "1024", 1024},
                      PortTextCase{"JustBelowTheBottom", "1023.9", "1024", 1024},
                      PortTextCase{"JustAboveTheTop", "65535.1", "65535", 65535},
                      PortTextCase{"FractionRoundsDown", "1024.4", nullptr, 1024},
                      PortTextCase{"FractionRoundsUp", "65534.5", nullptr, 65535},
                      PortTextCase{"EmbeddedNul",
                                   std::string("70\0"
                                               "06",
                                               5),
                                   "1024", 1024},
                      PortTextCase{"NotUtf8",
                                   "\xFF\xFE"
                                   "7006",
                                   "1024", 1024}),
    [](const auto& info) { return std::string(info.param.name); });

struct DestinationCase {
    const char* name;
    std::string text;
};

void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << c.name;
}

class DestinationTest : public HostileInputTest, public ::testing::WithParamInterface<DestinationCase> { };

// Whatever the destination, nothing leaves and nothing is raised: the first
// datagram that reaches the receiver on 127.0.0.2, or the window itself on
// 127.0.0.1, is the one sent after it to a usable address.
TEST_P(DestinationTest, sendsNothingAndRaisesNothing)
{
    UdpPeer receiver("127.0.0.2", port);
    ASSERT_TRUE(receiver.bound());

    // Sends the hostile destination first; anything it let out would reach the receiver or the
    // window ahead of the markers.
    send(GetParam().text, "hostile");
    EXPECT_TRUE(unhandled.empty());

    send("127.0.0.2", "marker");
    // The first datagram received must be the marker, which shows the hostile send put nothing on
    // 127.0.0.2.
    std::optional<Received> first = receiver.receive();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, "marker");

    // handled, the fixture's counter, is taken before the send to the window itself.
    const int before = handled;
    send("127.0.0.1", "marker");
    ASSERT_TRUE(WaitFor([&] { return handled > before; }));
    // Exactly 1 means no earlier datagram, the hostile one included, reached the window.
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(log().ListCount(), 1);
    // The single log row is the marker's, whose text ends each row after " --> ".
    EXPECT_TRUE(log().List(0).ends_with(" --> marker"));
    EXPECT_TRUE(unhandled.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, DestinationTest,
    ::testing::Values(
        DestinationCase{"Empty", ""}, DestinationCase{"Blanks", "   "},
        DestinationCase{"BlankBefore", " 127.0.0.2"}, DestinationCase{"BlankAfter", "127.0.0.2 "},
        DestinationCase{"OctetTooLarge", "256.1.1.1"}, DestinationCase{"ThreeParts", "1.2.3"},
        DestinationCase{"FiveParts", "127.0.0.2.1"}, DestinationCase{"ShortForm", "127.2"},
        DestinationCase{"WholeNumberForm", "2130706434"}, DestinationCase{"FourDigitOctet", "127.0.0.0002"},
        DestinationCase{"HostName", "localhost"}, DestinationCase{"IPv6", "::1"},
        DestinationCase{"IPv6InBrackets", "[::1]"}, DestinationCase{"WithAPortOfItsOwn", "127.0.0.2:9"},
        DestinationCase{"NewlineAfter", "127.0.0.2\n"},
        DestinationCase{"NulAfter", std::string("127.0.0.2\0", 10)},
        DestinationCase{"NotUtf8", "127.0.0.\xFF"}, DestinationCase{"VeryLong", std::string(100000, '1')},
        DestinationCase{"VeryLongDotted",
                        [] {
                            std::string s = "127.0.0.2";
                            while (s.size() < 70000)
                                s += ".0";
                            return s;
                        }()}),
    [](const auto& info) { return std::string(info.param.name); });

// sent tells whether the receiver should get this message before the marker that follows it.
struct MessageCase {
    const char* name;
    std::string message;
    bool sent;
};

void PrintTo(const MessageCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins piece to itself times times, so sizes can be set in characters whose UTF-8 form is longer
// than one byte.
std::string repeated(const std::string& piece, size_t times)
{
    std::string s;
    for (size_t i = 0; i < times; ++i)
        s += piece;
    return s;
}

class MessageSizeTest : public HostileInputTest, public ::testing::WithParamInterface<MessageCase> { };

// One IPv4 datagram carries at most 65,507 bytes: counted in bytes, not
// characters. A larger message sends nothing and breaks nothing.
TEST_P(MessageSizeTest, sendsUpToTheLargestDatagramAndNothingBeyond)
{
    const MessageCase& c = GetParam();
    UdpPeer receiver("127.0.0.2", port);
    ASSERT_TRUE(receiver.bound());

    // The marker follows every message, so the receiver always has something to read, whether or
    // not the message left.
    send("127.0.0.2", c.message);
    send("127.0.0.2", "marker");

    std::optional<Received> first = receiver.receive();
    ASSERT_TRUE(first);
    // If the message was sent it must arrive first and unchanged; otherwise the first datagram
    // must already be the marker.
    if (c.sent) {
        EXPECT_EQ(first->data, c.message);
        first = receiver.receive();
        ASSERT_TRUE(first);
    }
    EXPECT_EQ(first->data, "marker");
    // The oversized send must not have closed the window's socket.
    EXPECT_TRUE(window->UDPSock1()->IsConnected());
    EXPECT_TRUE(unhandled.empty());
}

// 65507 is 65535 minus the 20-byte IPv4 header and the 8-byte UDP header. Each euro sign takes
// three bytes, so 21835 of them plus "xx" make 65505 + 2 = 65507 bytes, the largest that is still
// sent.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MessageSizeTest,
    ::testing::Values(MessageCase{"Empty", "", true}, MessageCase{"Largest", std::string(65507, 'x'), true},
                      MessageCase{"OneByteTooMany", std::string(65508, 'x'), false},
                      // 21,836 euro signs are 65,508 bytes.
                      MessageCase{"MultiByteOneTooMany", repeated("\u20AC", 21836), false},
                      MessageCase{"MultiByteLargest", repeated("\u20AC", 21835) + "xx", true},
                      MessageCase{"NulAndLineBreaks", std::string("a\0b\r\nc", 6), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct HostileLimitCase {
    const char* name;
    std::string limit;
    int rowsAfter; // after 5 datagrams
};

void PrintTo(const HostileLimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileLimitTest : public HostileInputTest, public ::testing::WithParamInterface<HostileLimitCase> { };

// The trim pass ends, whatever the limit, also with the oldest row selected.
TEST_P(HostileLimitTest, trimPassEndsWithTheNewestRowsKept)
{
    // A peer that delivers to the window, so its datagrams go through the window's own receive
    // handler.
    UdpPeer peer;
    // The limit is set as raw text in TextField3; the window reads it only when the next datagram
    // arrives.
    window->TextField3()->setText(GetParam().limit);
    for (int i = 0; i < 4; ++i)
        deliver(peer, std::to_string(i));
    // Rows go in at the top, so the last index is the oldest row; selecting it checks that
    // trimming also copes with a selected row that is removed.
    if (log().ListCount() > 0)
        log().setListIndex(log().ListCount() - 1);
    // The fifth datagram starts the trim pass, with four rows already present.
    deliver(peer, "4");

    ASSERT_EQ(log().ListCount(), GetParam().rowsAfter);
    for (int row = 0; row < log().ListCount(); ++row)
        EXPECT_EQ(log().List(row).back(), char('4' - row));
    EXPECT_TRUE(unhandled.empty());
}

// A limit that reads as zero, negative or not a number leaves no rows; huge or infinite limits
// keep all 5. "2.9999999999999999" reads as 3.0 in a double and keeps 3, and leading digits count,
// so "3abc" keeps 3.
INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileLimitTest,
    ::testing::Values(HostileLimitCase{"HugeNegative", "-1e308", 0}, HostileLimitCase{"Huge", "1e308", 5},
                      HostileLimitCase{"NotANumber", "nan", 0}, HostileLimitCase{"InfinityWord", "inf", 0},
                      HostileLimitCase{"Empty", "", 0}, HostileLimitCase{"Letters", "abc", 0},
                      HostileLimitCase{"Half", "0.5", 0}, HostileLimitCase{"MinusZero", "-0", 0},
                      HostileLimitCase{"Tiny", "1e-308", 0}, HostileLimitCase{"MinusInfinity", "-1e400", 0},
                      HostileLimitCase{"Infinity", "1e400", 5},
                      HostileLimitCase{"PastTheIntegerRange", "2147483648", 5},
                      HostileLimitCase{"BelowTheIntegerRange", "-2147483649", 0},
                      HostileLimitCase{"DigitsThenLetters", "3abc", 3},
                      HostileLimitCase{"BlankBefore", " 2", 2},
                      HostileLimitCase{"RoundsUpInADouble", "2.9999999999999999", 3},
                      HostileLimitCase{"FullWidthDigit", "\uFF13", 0},
                      HostileLimitCase{"NotUtf8",
                                       "\xFF"
                                       "3",
                                       0}),
    [](const auto& info) { return std::string(info.param.name); });

// shown is in UTF-16 code units, so U+FFFD, NUL and a leading U+FEFF can be written down exactly.
struct PayloadCase {
    const char* name;
    std::string payload;
    std::u16string shown; // the payload as the row shows it
};

const std::vector<PayloadCase>& payloadCases()
{
    // Each ill-formed byte shows as its own U+FFFD: the three bytes of Surrogate give three, the
    // two of Truncated give two. Valid sequences around them, as in ValidAroundInvalid, are kept
    // as they are.
    static const std::vector<PayloadCase> cases = {
        {"Empty", "", u""},
        {"Largest", std::string(65507, 'y'), std::u16string(65507, u'y')},
        {"LargestNotUtf8", std::string(65507, '\xFF'), std::u16string(65507, u'\uFFFD')},
        {"InvalidByte",
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {"Latin1", "caf\xE9", u"caf\uFFFD"},
        {"LoneContinuation", "\x80", u"\uFFFD"},
        {"Truncated", "\xE2\x82", u"\uFFFD\uFFFD"},
        {"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"Surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"LineBreaks", "one\r\ntwo\rthree\nfour", u"one\r\ntwo\rthree\nfour"},
        {"ByteOrderMark", "\xEF\xBB\xBFx", u"\uFEFFx"},
        {"Emoji", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"Noncharacter", "\xEF\xBF\xBE", u"\uFFFE"},
        {"ValidAroundInvalid", "gr\xC3\xBC\xFF\xC3\x9F", u"gr\u00FC\uFFFD\u00DF"},
    };
    return cases;
}

// Every datagram is one row: the row gives back its bytes, shows valid UTF-8
// as it stands and every other byte as U+FFFD, and the list stays whole.
TEST_F(HostileInputTest, everyDatagramIsOneRowShowingItsValidTextAsItStands)
{
    // Pins the clock so the time part of every row reads @09:05.07, which lets the whole row text
    // be compared.
    fw::SetClockForTesting([] { return fw::LocalTime{2026, 12, 12, 9, 5, 7}; });
    UdpPeer peer;
    // Each row is this prefix, naming the sender's address and port, followed by the payload
    // bytes.
    const std::string prefix = "@09:05.07 --> 127.0.0.1:" + std::to_string(peer.port()) + " --> ";
    const auto& cases = payloadCases();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Delivered one at a time: each new row goes in at row 0, so the row just added is always
        // the first.
        deliver(peer, cases[i].payload);
        ASSERT_EQ(log().ListCount(), int(i + 1));
        // List gives the payload back byte for byte, NUL and invalid bytes included.
        EXPECT_EQ(log().List(0), prefix + cases[i].payload);
        EXPECT_EQ(shownRow(0), QString::fromStdString(prefix) + utf16(cases[i].shown));
        // The row's tag keeps the sender's address apart from the text, for the selection handling
        // below.
        EXPECT_EQ(log().RowTag(0).toString(), "127.0.0.1");
    }

    // The rows below kept theirs while others went in on top.
    EXPECT_EQ(log().model()->rowCount(), int(cases.size()));
    // Case i now sits at row size − 1 − i: with 16 cases, the first sits at row 15 and the last at
    // row 0.
    for (size_t i = 0; i < cases.size(); ++i) {
        const int row = int(cases.size() - 1 - i);
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(log().List(row), prefix + cases[i].payload);
        EXPECT_EQ(shownRow(row), QString::fromStdString(prefix) + utf16(cases[i].shown));
        EXPECT_TRUE(log().RowPicture(row));
    }

    // Choosing a row and trimming still work on these rows.
    log().setListIndex(int(cases.size()) - 1);
    EXPECT_EQ(window->SelectedIP()->Text(), "127.0.0.1");
    // A limit of 3: the next datagram trims the list from 16 rows to 3 and removes the selected
    // row with it.
    window->TextField3()->setText("3");
    deliver(peer, "last");
    EXPECT_EQ(log().ListCount(), 3);
    // The selected row was trimmed away, so no row stays selected.
    EXPECT_EQ(log().ListIndex(), -1);
    EXPECT_TRUE(unhandled.empty());
}

} // namespace

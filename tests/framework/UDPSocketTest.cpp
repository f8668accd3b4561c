// fw::UDPSocket and fw::Datagram on real sockets, on loopback only
// (127.0.0.1). Ports come from FreeUdpPort() or the system; every wait is
// bounded and runs the event loop.

#include "framework/PropertyList.h"
#include "framework/Runtime.h"
#include "framework/UDPSocket.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing_support::FreeUdpPort;
using testing_support::WaitFor;

// ---------------------------------------------------------------------------
// Helpers

// Runs a real event loop for a while: a notifier that spins would fire over
// and over in it (QTest::qWaitFor sleeps between its passes and would hide
// that).
void RunEventLoopFor(std::chrono::milliseconds duration)
{
    // exec() dispatches every event, timer and socket notifier until the single-shot timer calls
    // quit after the given time.
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// One datagram as PlainSocket received it: the payload bytes and the sender's dotted address and
// port.
struct Received {
    std::string data;
    std::string address;
    uint16_t port = 0;
};

// A plain POSIX UDP socket, independent of the code under test.
class PlainSocket {
public:
    // Binds to the given port and address, loopback by default, where port 0 lets the system
    // choose. On any failure the descriptor is closed, so ok() is false and port() stays 0.
    explicit PlainSocket(uint16_t port = 0, uint32_t address = INADDR_LOOPBACK)
    {
        // Non-blocking, so tryReceive returns at once when nothing waits.
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        // Asks for a 4 MiB receive buffer so a receiving PlainSocket can hold large payloads and
        // bursts. The result is not checked, and the kernel may grant less.
        const int size = 4 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address);
        a.sin_port = htons(port);
        socklen_t length = sizeof a;
        // getsockname reads back the port actually bound, which matters when 0 was asked for.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
            port_ = ntohs(a.sin_port);
        } else {
            close();
        }
    }
    ~PlainSocket() { close(); }
    PlainSocket(const PlainSocket&) = delete;
    PlainSocket& operator=(const PlainSocket&) = delete;

    bool ok() const { return fd_ >= 0; }
    uint16_t port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Always sends to 127.0.0.1. The result is true only when the whole payload was accepted as
    // one datagram.
    bool sendTo(uint16_t port, const std::string& data) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        return ::sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               ssize_t(data.size());
    }

    std::optional<Received> tryReceive() const
    {
        // A single buffer of 65,536 bytes, enough for the largest UDP payload, shared by every
        // call on every PlainSocket.
        static char buffer[65536];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        // A negative result includes EAGAIN when nothing waits. An empty datagram gives n == 0 and
        // is returned with empty data, not as nothing.
        if (n < 0)
            return std::nullopt;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        return Received{std::string(buffer, size_t(n)), text, ntohs(from.sin_port)};
    }

    // Retries tryReceive through WaitFor until a datagram comes or the deadline (5 s by default)
    // passes, and gives nullopt on timeout.
    std::optional<Received> receive(std::chrono::milliseconds deadline = 5s) const
    {
        std::optional<Received> r;
        WaitFor([&] { return (r = tryReceive()).has_value(); }, deadline);
        return r;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Whether a plain socket without SO_REUSEADDR can bind the port on every
// address, that is whether nobody holds it.
bool PortIsFree(uint16_t port)
{
    // The probe binds every address without SO_REUSEADDR, so its bind fails while any socket holds
    // the port on loopback or elsewhere.
    PlainSocket probe(port, INADDR_ANY);
    return probe.ok();
}

// Reads an integer socket option, or gives -1 when getsockopt fails.
int IntOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, level, name, &value, &length) != 0)
        return -1;
    // When the system returns the option as a single byte, only the first byte of value was
    // written, so that byte alone is read, as unsigned.
    if (length == 1)
        return static_cast<unsigned char>(*reinterpret_cast<unsigned char*>(&value));
    return value;
}

// DataAvailable handlers: the test sets what the one connected handler does.
std::function<void(fw::UDPSocket&)> g_onData;

// DataAvailableEntry is the entry point that Listen registers. It checks through RuntimeCheckCast
// that the sender is a UDPSocket and forwards it to g_onData when one is set. A test can therefore
// swap its handler by assigning g_onData, with no new registration.
void DataAvailableEntry(fw::Object& sender)
{
    auto* socket = static_cast<fw::UDPSocket*>(fw::RuntimeCheckCast(&sender, fw::UDPSocket::ClassTable_()));
    if (g_onData)
        g_onData(*socket);
}

void Listen(fw::UDPSocket& socket)
{
    // Registers DataAvailableEntry as a DataAvailable handler with no target object, described by
    // the signature text "(sender As UDPSocket)".
    socket.addHandler(socket.classTable(), "DataAvailable",
                      fw::RuntimeCreateDelegate(nullptr,
                                                reinterpret_cast<fw::EntryPoint>(&DataAvailableEntry),
                                                "(sender As UDPSocket)", false));
}

// Creates, constructs, sets the port and connects. Connect failures are not reported here, so
// callers check IsConnected themselves.
fw::Ref<fw::UDPSocket> BoundSocket(int32_t port = 0)
{
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->Constructor();
    s->setPort(port);
    s->Connect();
    return s;
}

// The "address:port" form that Write takes, always on loopback.
std::string Loopback(uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

class FwUdpSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Turns any exception that escapes an event handler into a test failure with its message,
        // so it cannot pass unseen.
        fw::SetUnhandledExceptionObserver([](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                ADD_FAILURE() << "unhandled exception in a handler: " << x.what();
            } catch (...) {
                ADD_FAILURE() << "unhandled exception in a handler";
            }
            return true;
        });
    }
    void TearDown() override
    {
        // Clears the global handler and both hooks so nothing from one test reaches the next. The
        // short event loop then lets objects of this test finish their deferred work before the
        // next test starts.
        g_onData = nullptr;
        fw::SetUnhandledExceptionObserver(nullptr);
        fw::SetReceivingThreadStartForTesting(nullptr);
        // Let deferred deletions and queued work of the sockets run.
        RunEventLoopFor(20ms);
    }
};

// ---------------------------------------------------------------------------
// Class tables, properties, Datagram

TEST_F(FwUdpSocket, ClassTablesDeclarePropertiesAndEvents)
{
    const fw::ClassTable& core = fw::SocketCore::ClassTable_();
    const fw::ClassTable& udp = fw::UDPSocket::ClassTable_();
    EXPECT_EQ(core.name, "SocketCore");
    EXPECT_EQ(udp.name, "UDPSocket");
    EXPECT_EQ(udp.super, &core);
    EXPECT_TRUE(udp.derivesFrom(core));
    // SocketCore has no allocator in its class table, unlike UDPSocket.
    EXPECT_EQ(core.allocate, nullptr);
    ASSERT_NE(udp.allocate, nullptr);

    // Port is found through UDPSocket's table but is declared by SocketCore. RouterHops belongs to
    // UDPSocket only, as the lookup on the core table shows.
    const fw::PropertyDecl* port = udp.findProperty("Port");
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->type, fw::PropertyType::Integer);
    EXPECT_EQ(port->declaringClass, "SocketCore");
    const fw::PropertyDecl* hops = udp.findProperty("RouterHops");
    ASSERT_NE(hops, nullptr);
    EXPECT_EQ(hops->type, fw::PropertyType::Integer);
    EXPECT_EQ(hops->declaringClass, "UDPSocket");
    const fw::PropertyDecl* self = udp.findProperty("SendToSelf");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->type, fw::PropertyType::Boolean);
    EXPECT_EQ(core.findProperty("RouterHops"), nullptr);

    for (const char* e : {"DataAvailable", "Error", "SendComplete"})
        EXPECT_NE(udp.findEvent(e), nullptr) << e;

    EXPECT_EQ(fw::Datagram::ClassTable_().name, "Datagram");
}

TEST_F(FwUdpSocket, ANewSocketIsNotBound)
{
    // The defaults expected before any Connect: unbound, port 0, RouterHops 32, SendToSelf off, no
    // descriptor, and Read gives nil.
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->Constructor();
    EXPECT_EQ(&s->classTable(), &fw::UDPSocket::ClassTable_());
    EXPECT_TRUE(s->isA(fw::SocketCore::ClassTable_()));
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(s->Port(), 0);
    EXPECT_EQ(s->RouterHops(), 32);
    EXPECT_FALSE(s->SendToSelf());
    EXPECT_EQ(s->Handle(), -1);
    EXPECT_FALSE(s->Read());
}

TEST_F(FwUdpSocket, TheWindowsDesignTimeListApplies)
{
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->Constructor();
    s->setRouterHops(1);
    s->setSendToSelf(true);
    s->setPort(77);
    fw::PropertyListWriter w;
    w.integer("RouterHops", 32).boolean("SendToSelf", false).integer("Port", 0);
    // SetProperties_ applies the serialized list written by PropertyListWriter, overriding the
    // values set just before. Setting Port to 0 this way does not bind.
    fw::SetProperties_(*s, w.bytes());
    EXPECT_EQ(s->RouterHops(), 32);
    EXPECT_FALSE(s->SendToSelf());
    EXPECT_EQ(s->Port(), 0);
    EXPECT_FALSE(s->IsConnected());

    // The getters through the class table read the same.
    const fw::ClassTable& t = s->classTable();
    // Reads through the class table's generic getter rather than the typed accessor, and must
    // agree with it.
    EXPECT_EQ(t.findProperty("RouterHops")->get(*s, *t.findProperty("RouterHops")).toInteger(), 32);
    s->setPort(6060);
    EXPECT_EQ(t.findProperty("Port")->get(*s, *t.findProperty("Port")).toInteger(), 6060);
}

TEST_F(FwUdpSocket, DatagramHoldsWhatWasSet)
{
    fw::Ref<fw::Datagram> d = fw::New<fw::Datagram>();
    // The "s" suffix keeps the NUL, so the payload is three bytes, and Data must give back all
    // three.
    d->set("192.0.2.7", 6060, "a\0b"s);
    EXPECT_EQ(d->Address(), "192.0.2.7");
    EXPECT_EQ(d->Port(), 6060);
    EXPECT_EQ(d->Data(), "a\0b"s);
}

// ---------------------------------------------------------------------------
// Port, Connect, Close

TEST_F(FwUdpSocket, PortReadsBackWhatWasSetBeforeConnect)
{
    // Without Constructor or Connect, setPort only stores the value, and Port reads it back.
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->setPort(6060);
    EXPECT_EQ(s->Port(), 6060);
    s->setPort(65535);
    EXPECT_EQ(s->Port(), 65535);
    EXPECT_FALSE(s->IsConnected());
}

TEST_F(FwUdpSocket, ConnectBindsThePortSet)
{
    const uint16_t p = FreeUdpPort();
    ASSERT_NE(p, 0);
    fw::Ref<fw::UDPSocket> s = BoundSocket(p);
    ASSERT_TRUE(s->IsConnected());
    EXPECT_EQ(s->Port(), p);
    EXPECT_EQ(s->LastErrorCode(), 0);
    EXPECT_GE(s->Handle(), 0);
    // PortIsFree being false shows that the system itself now holds the port.
    EXPECT_FALSE(PortIsFree(p));
}

TEST_F(FwUdpSocket, PortZeroBindsAPortTheSystemPicks)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    EXPECT_GT(s->Port(), 0);
    EXPECT_LE(s->Port(), 65535);
}

TEST_F(FwUdpSocket, TheSocketIsSetUpAsRequired)
{
    // What Connect is expected to set on the descriptor: address reuse and broadcast on, unicast
    // and multicast TTL both following RouterHops (32 by default), multicast loop off because
    // SendToSelf is off, non-blocking and close-on-exec.
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    const int fd = s->Handle();
    EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_REUSEADDR), 1);
    EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_BROADCAST), 1);
    EXPECT_EQ(IntOption(fd, SOL_SOCKET, SO_TYPE), SOCK_DGRAM);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_TTL), 32);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL), 32);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP), 0);
    const int flags = ::fcntl(fd, F_GETFL);
    ASSERT_NE(flags, -1);
    EXPECT_TRUE(flags & O_NONBLOCK);
    const int fdFlags = ::fcntl(fd, F_GETFD);
    ASSERT_NE(fdFlags, -1);
    EXPECT_TRUE(fdFlags & FD_CLOEXEC);

    // Several MiB where the system allows it: the kernel doubles what was
    // asked for, capped at net.core.rmem_max unless forced as root.
    long rmemMax = 0;
    // If the file cannot be read, rmemMax stays 0 and the buffer check is skipped.
    std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
    if (rmemMax > 0) {
        // For example, with rmem_max at 212,992 the buffer must be at least 425,984 bytes. With a
        // limit above 4 MiB the request is 4 MiB, so at least 8 MiB is expected.
        EXPECT_GE(IntOption(fd, SOL_SOCKET, SO_RCVBUF), 2 * std::min(rmemMax, 4L << 20));
    }
}

TEST_F(FwUdpSocket, RouterHopsAndSendToSelfApplyToTheBoundSocket)
{
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    // Settings made before Connect are applied when the socket binds. The changes after binding
    // below must reach the live descriptor at once.
    s->setRouterHops(7);
    s->setSendToSelf(true);
    s->setPort(0);
    s->Connect();
    ASSERT_TRUE(s->IsConnected());
    const int fd = s->Handle();
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_TTL), 7);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL), 7);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP), 1);

    s->setRouterHops(5);
    s->setSendToSelf(false);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_TTL), 5);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL), 5);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_LOOP), 0);

    // Held within what the system takes, read back as set.
    s->setRouterHops(0);
    EXPECT_EQ(s->RouterHops(), 0);
    // RouterHops keeps the value set, while the options are held within the system's ranges:
    // unicast TTL 1 to 255 and multicast TTL 0 to 255. So 0 gives 1 and 0, 1000 gives 255 for
    // both, and -3 gives 1.
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_TTL), 1);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL), 0);
    s->setRouterHops(1000);
    EXPECT_EQ(s->RouterHops(), 1000);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_TTL), 255);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_MULTICAST_TTL), 255);
    s->setRouterHops(-3);
    EXPECT_EQ(IntOption(fd, IPPROTO_IP, IP_TTL), 1);
}

TEST_F(FwUdpSocket, FailedBindGivesPortZeroAndTheNextConnectTriesThePortAgain)
{
    const uint16_t p = FreeUdpPort();
    ASSERT_NE(p, 0);
    // The blocker binds every address without SO_REUSEADDR, so the socket's bind fails even though
    // it asks for address reuse.
    auto blocker = std::make_unique<PlainSocket>(p, INADDR_ANY); // without SO_REUSEADDR
    ASSERT_TRUE(blocker->ok());

    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->setPort(p);
    s->Connect();
    EXPECT_FALSE(s->IsConnected());
    // After a failed bind, Port reads 0 and the error code is kept, yet the port that was asked
    // for is remembered for the next Connect.
    EXPECT_EQ(s->Port(), 0);
    EXPECT_EQ(s->LastErrorCode(), EADDRINUSE);
    EXPECT_EQ(s->Handle(), -1);
    EXPECT_FALSE(s->Read());

    // Still failing while the port is held; Close on the unbound socket
    // changes nothing.
    s->Connect();
    EXPECT_FALSE(s->IsConnected());
    s->Close();
    EXPECT_EQ(s->Port(), 0);

    // Once the blocker is gone, Connect binds p again, although Port read 0 in between.
    blocker.reset();
    s->Connect();
    ASSERT_TRUE(s->IsConnected());
    EXPECT_EQ(s->Port(), p);
    EXPECT_EQ(s->LastErrorCode(), 0);
}

TEST_F(FwUdpSocket, AfterAFailedBindSettingAPortReadsItBack)
{
    const uint16_t p = FreeUdpPort();
    PlainSocket blocker(p, INADDR_ANY);
    ASSERT_TRUE(blocker.ok());
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->setPort(p);
    s->Connect();
    ASSERT_EQ(s->Port(), 0);
    // After a failure, setPort replaces the remembered port, and Port reads the new value.
    s->setPort(1024);
    EXPECT_EQ(s->Port(), 1024);
}

TEST_F(FwUdpSocket, PortsOutOfRangeFailCleanly)
{
    // Out-of-range values are stored and read back unchanged before Connect. Connect then fails
    // with EINVAL, and Port reads 0.
    for (int32_t p : {-1, 65536, 70000, INT32_MAX, INT32_MIN}) {
        fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
        s->setPort(p);
        EXPECT_EQ(s->Port(), p);
        s->Connect();
        EXPECT_FALSE(s->IsConnected()) << p;
        EXPECT_EQ(s->Port(), 0) << p;
        EXPECT_EQ(s->LastErrorCode(), EINVAL) << p;
    }
    // A bound socket given a bad port ends up unbound.
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    s->setPort(65536);
    s->Connect();
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(s->Port(), 0);
}

TEST_F(FwUdpSocket, ConnectOnABoundSocketRebinds)
{
    const uint16_t p = FreeUdpPort();
    // A second Connect on a bound socket binds again. On the same port this must succeed, and
    // events then come from the new binding only.
    fw::Ref<fw::UDPSocket> s = BoundSocket(p);
    ASSERT_TRUE(s->IsConnected());
    s->Connect();
    ASSERT_TRUE(s->IsConnected());
    EXPECT_EQ(s->Port(), p);

    // Events come from the new binding, once per datagram.
    int events = 0;
    std::vector<std::string> got;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
    };
    Listen(*s);
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(p, "one"));
    ASSERT_TRUE(sender.sendTo(p, "two"));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));

    // To another port: the old one is released.
    const uint16_t q = FreeUdpPort();
    // FreeUdpPort must give a different port here, or the test would not show that p was released.
    ASSERT_NE(q, p);
    s->setPort(q);
    s->Connect();
    ASSERT_TRUE(s->IsConnected());
    EXPECT_EQ(s->Port(), q);
    EXPECT_TRUE(PortIsFree(p));
    ASSERT_TRUE(sender.sendTo(q, "three"));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 3; }));
    EXPECT_EQ(got.back(), "three");
    // The extra run of the event loop gives any duplicate event time to show before the count is
    // checked.
    RunEventLoopFor(50ms);
    EXPECT_EQ(events, 3);
}

TEST_F(FwUdpSocket, CloseOnAnUnboundSocketDoesNothing)
{
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->setPort(6060);
    // Close on a socket that was never bound does not throw, even twice, and keeps the port
    // setting.
    EXPECT_NO_THROW(s->Close());
    EXPECT_NO_THROW(s->Close());
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(s->Port(), 6060);
}

TEST_F(FwUdpSocket, CloseReleasesThePort)
{
    const uint16_t p = FreeUdpPort();
    fw::Ref<fw::UDPSocket> s = BoundSocket(p);
    ASSERT_TRUE(s->IsConnected());
    s->Close();
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(s->Handle(), -1);
    EXPECT_EQ(s->Port(), p); // the port last set, which the next Connect binds
    EXPECT_TRUE(PortIsFree(p));
    s->Close();
    s->Connect();
    EXPECT_TRUE(s->IsConnected());
    EXPECT_EQ(s->Port(), p);
}

// Both sockets ask for address reuse, so the second bind to the same port succeeds.
TEST_F(FwUdpSocket, TwoSocketsCanListenOnOnePort)
{
    const uint16_t p = FreeUdpPort();
    fw::Ref<fw::UDPSocket> a = BoundSocket(p);
    fw::Ref<fw::UDPSocket> b = BoundSocket(p);
    EXPECT_TRUE(a->IsConnected());
    EXPECT_TRUE(b->IsConnected());
    EXPECT_EQ(a->Port(), p);
    EXPECT_EQ(b->Port(), p);
}

// Dropping the last Ref closes the socket; the port is free once the scope ends.
TEST_F(FwUdpSocket, ReleasingTheSocketClosesIt)
{
    const uint16_t p = FreeUdpPort();
    {
        fw::Ref<fw::UDPSocket> s = BoundSocket(p);
        ASSERT_TRUE(s->IsConnected());
    }
    EXPECT_TRUE(PortIsFree(p));
}

// ---------------------------------------------------------------------------
// Receiving

TEST_F(FwUdpSocket, PayloadsArriveWholeWithTheSender)
{
    // A payload of exactly kMaxPayload bytes in a pattern that follows the byte index, so that
    // truncation or reordering of its bytes shows in the comparison.
    std::string large(fw::UDPSocket::kMaxPayload, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char((i * 31 + 7) % 256);
    // The payloads include an empty one, embedded NULs, invalid UTF-8 and line ends. All of them
    // must come back byte for byte.
    const std::vector<std::string> payloads = {
        "",
        "hello",
        "a\0b"s,
        "\0"s,
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\x89", // UTF-8, several widths
        "\xff\xfe\x80\xc3(\xed\xa0\x80", // not UTF-8
        "line\r\nline\n",
        std::string(1, '\x7f'),
        large,
    };

    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    std::vector<fw::Ref<fw::Datagram>> got;
    int events = 0;
    fw::UDPSocket* senderSeen = nullptr;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        senderSeen = &u;
        got.push_back(u.Read());
    };
    Listen(*s);

    PlainSocket sender;
    ASSERT_TRUE(sender.ok());
    // All payloads go from one sender to one loopback port, so they are expected to arrive in the
    // order sent, and got[i] is compared with payloads[i].
    for (const std::string& p : payloads)
        ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), p)) << p.size();
    ASSERT_TRUE(WaitFor([&] { return got.size() == payloads.size(); }));
    RunEventLoopFor(50ms);
    EXPECT_EQ(events, int(payloads.size()));
    // The handler's sender argument must be the socket itself.
    EXPECT_EQ(senderSeen, s.get());
    for (size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE("payload " + std::to_string(i));
        ASSERT_TRUE(got[i]);
        EXPECT_EQ(got[i]->Data().size(), payloads[i].size());
        EXPECT_EQ(got[i]->Data(), payloads[i]);
        EXPECT_EQ(got[i]->Address(), "127.0.0.1");
        EXPECT_EQ(got[i]->Port(), sender.port());
        EXPECT_EQ(got[i]->classTable().name, "Datagram");
    }
}

TEST_F(FwUdpSocket, ReadGivesNilWhenNothingWaits)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    // Read(nullptr) must also give nil when nothing waits.
    EXPECT_FALSE(s->Read());
    EXPECT_FALSE(s->Read(nullptr));
}

TEST_F(FwUdpSocket, ReadTakesTheOldestWaitingDatagramWithoutAnEvent)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "first"));
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "second"));
    // poll ensures the first datagram has reached the system before any Read is tried.
    pollfd p{s->Handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    fw::Ref<fw::Datagram> a;
    fw::Ref<fw::Datagram> b;
    // Each WaitFor runs the event loop and retries Read until a datagram comes, then keeps the
    // first one it got.
    ASSERT_TRUE(WaitFor([&] { return bool(a ? a : (a = s->Read())); }));
    ASSERT_TRUE(WaitFor([&] { return bool(b ? b : (b = s->Read())); }));
    EXPECT_EQ(a->Data(), "first");
    EXPECT_EQ(b->Data(), "second");
    EXPECT_FALSE(s->Read());
}

// Each of the 1000 datagrams must raise exactly one event in which Read finds it. Every handler
// that reads gets a datagram, never nil.
TEST_F(FwUdpSocket, ABurstOf1000GivesExactly1000EventsAndReadsInOrder)
{
    constexpr int kCount = 1000;
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    int events = 0;
    int nils = 0;
    std::vector<std::string> got;
    got.reserve(kCount);
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        fw::Ref<fw::Datagram> d = u.Read();
        if (!d) {
            ++nils;
            return;
        }
        got.push_back(d->Data());
    };
    Listen(*s);

    // All at once when the receive buffer holds them (as here); on a host
    // whose limit is small, in bursts of 100 that the buffer holds for sure.
    const int buffer = IntOption(s->Handle(), SOL_SOCKET, SO_RCVBUF);
    // When the receive buffer is 2 MiB or more, all 1000 datagrams are sent at once. Otherwise
    // they go in bursts of 100.
    const int burst = buffer >= (2 << 20) ? kCount : 100;
    PlainSocket sender;
    for (int i = 0; i < kCount;) {
        for (int j = 0; j < burst && i < kCount; ++j, ++i)
            ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "datagram " + std::to_string(i)));
        // Each burst is read in full before the next is sent, so the system's buffer never has to
        // hold more than one burst.
        ASSERT_TRUE(WaitFor([&] { return int(got.size()) == i; }, 10s)) << got.size() << " of " << i;
    }
    RunEventLoopFor(100ms);
    EXPECT_EQ(events, kCount);
    EXPECT_EQ(nils, 0);
    ASSERT_EQ(int(got.size()), kCount);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(got[size_t(i)], "datagram " + std::to_string(i));
}

TEST_F(FwUdpSocket, ALongBurstLetsOtherEventsRunInBetween)
{
    constexpr int kCount = 300;
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    int reads = 0;
    int readsWhenPostedEventRan = -1;
    // invokeMethod with this object as context drops the queued call if the object is destroyed
    // before the call runs.
    QObject context; // drops the posted call should the test end first
    g_onData = [&](fw::UDPSocket& u) {
        if (u.Read())
            ++reads;
        // The call is posted only after the first read, so readsWhenPostedEventRan is at least 1.
        if (reads == 1) {
            QMetaObject::invokeMethod(
                &context, [&] { readsWhenPostedEventRan = reads; }, Qt::QueuedConnection);
        }
        // A handler that takes a while, as one that updates a list does.
        const auto until = std::chrono::steady_clock::now() + 200us;
        // At 200 µs each, the 300 handlers take at least 60 ms of busy time.
        while (std::chrono::steady_clock::now() < until) { }
    };
    Listen(*s);
    PlainSocket sender;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), std::to_string(i)));
    ASSERT_TRUE(WaitFor([&] { return reads == kCount; }, 20s));
    ASSERT_TRUE(WaitFor([&] { return readsWhenPostedEventRan >= 0; }));
    // Without the time budget all 300 would have been handled first.
    EXPECT_GE(readsWhenPostedEventRan, 1);
    // Fewer than 150 reads, half the burst, when the posted call ran shows that other events got a
    // turn during the burst.
    EXPECT_LT(readsWhenPostedEventRan, 150);
}

TEST_F(FwUdpSocket, AHandlerThatReadsNothingDoesNotMakeTheProcessSpin)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    int events = 0;
    bool readNow = false;
    std::vector<std::string> got;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        if (readNow) {
            if (fw::Ref<fw::Datagram> d = u.Read())
                got.push_back(d->Data());
        }
    };
    Listen(*s);
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "unread"));
    ASSERT_TRUE(WaitFor([&] { return events >= 1; }));

    const int eventsBefore = events;
    const uint64_t wakesBefore = s->WakeCount_();
    RunEventLoopFor(500ms);
    // Offered again about every 50 ms: a few times, not thousands.
    EXPECT_GE(events - eventsBefore, 2);
    EXPECT_LE(events - eventsBefore, 30);
    EXPECT_LE(s->WakeCount_() - wakesBefore, 30u);

    // Still there for a handler that reads.
    readNow = true;
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], "unread");
    const int eventsAfter = events;
    RunEventLoopFor(200ms);
    // Once the datagram has been read, no further events come.
    EXPECT_EQ(events, eventsAfter);
}

TEST_F(FwUdpSocket, WithoutAHandlerTheSocketDoesNotSpinAndTheDatagramWaits)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "kept"));
    // With no handler, the datagram still wakes the socket at least once, but the wakes must stay
    // few while the datagram waits.
    ASSERT_TRUE(WaitFor([&] { return s->WakeCount_() >= 1; }));
    const uint64_t wakesBefore = s->WakeCount_();
    RunEventLoopFor(500ms);
    EXPECT_LE(s->WakeCount_() - wakesBefore, 30u);

    std::vector<std::string> got;
    g_onData = [&](fw::UDPSocket& u) {
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
    };
    Listen(*s);
    // A handler added later still gets the datagram that was waiting.
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], "kept");
}

TEST_F(FwUdpSocket, AHandlerThatReadsTwoGetsFewerEventsButAllDatagrams)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    int events = 0;
    std::vector<std::string> got;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        for (int i = 0; i < 2; ++i) {
            if (fw::Ref<fw::Datagram> d = u.Read())
                got.push_back(d->Data());
        }
    };
    Listen(*s);
    PlainSocket sender;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), std::to_string(i)));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 10; }));
    RunEventLoopFor(50ms);
    EXPECT_EQ(events, 5);
}

TEST_F(FwUdpSocket, CloseInsideTheHandlerIsSafe)
{
    const uint16_t p = FreeUdpPort();
    fw::Ref<fw::UDPSocket> s = BoundSocket(p);
    ASSERT_TRUE(s->IsConnected());
    int events = 0;
    std::vector<std::string> got;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
        // Closing inside the handler must end the binding. The "b" and "c" still waiting raise no
        // event and are gone with it.
        u.Close();
    };
    Listen(*s);
    PlainSocket sender;
    for (const char* text : {"a", "b", "c"})
        ASSERT_TRUE(sender.sendTo(p, text));
    ASSERT_TRUE(WaitFor([&] { return events >= 1; }));
    RunEventLoopFor(200ms);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(got, std::vector<std::string>{"a"});
    EXPECT_FALSE(s->IsConnected());
    EXPECT_TRUE(PortIsFree(p));

    // Bound again, it raises again.
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
    };
    // Connect binds p again because Close kept the port setting.
    s->Connect();
    ASSERT_TRUE(s->IsConnected());
    ASSERT_TRUE(sender.sendTo(p, "d"));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got.back(), "d");
}

TEST_F(FwUdpSocket, CloseInsideAHandlerThatReadsNothingIsSafe)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    int events = 0;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        u.Close();
    };
    Listen(*s);
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "x"));
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "y"));
    ASSERT_TRUE(WaitFor([&] { return events >= 1; }));
    RunEventLoopFor(200ms);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(s->IsConnected());
}

TEST_F(FwUdpSocket, RebindInsideTheHandlerIsSafe)
{
    const uint16_t p = FreeUdpPort();
    fw::Ref<fw::UDPSocket> s = BoundSocket(p);
    std::vector<std::string> got;
    g_onData = [&](fw::UDPSocket& u) {
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
        u.Close();
        // Close followed by Connect inside the handler must leave a working binding whose
        // datagrams raise events.
        u.Connect(); // as the program's port rebind does
    };
    Listen(*s);
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(p, "first"));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    ASSERT_TRUE(s->IsConnected());
    ASSERT_TRUE(sender.sendTo(p, "second"));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(s->IsConnected());
}

TEST_F(FwUdpSocket, ReleasingTheLastReferenceInsideTheHandlerIsSafe)
{
    const uint16_t p = FreeUdpPort();
    fw::Ref<fw::UDPSocket> s = BoundSocket(p);
    int events = 0;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        u.Read();
        // Dropping the last reference inside the handler must leave exactly one event. The second
        // datagram raises none, and the port is released.
        s.reset();
    };
    Listen(*s);
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(p, "1"));
    ASSERT_TRUE(sender.sendTo(p, "2"));
    ASSERT_TRUE(WaitFor([&] { return events >= 1; }));
    RunEventLoopFor(100ms);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(s);
    EXPECT_TRUE(PortIsFree(p));
}

TEST_F(FwUdpSocket, AnIcmpErrorIsTakenAndEventsGoOn)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    const int fd = s->Handle();
    // Ask Linux to report ICMP errors on this unconnected socket, as other
    // systems do: a pending error and an error-queue entry, both of which
    // make the socket signal readiness.
    const int on = 1;
    // IP_RECVERR is Linux's option for this. The send to a closed loopback port then leaves an
    // ICMP error pending on the socket.
    ASSERT_EQ(::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
    // A port from FreeUdpPort, on which no socket is expected to listen.
    const uint16_t closed = FreeUdpPort();
    s->Write(Loopback(closed), "to nobody");
    pollfd pending{fd, 0, 0};
    // With no events asked for, poll still reports errors, so a result of 1 with POLLERR means the
    // error is pending.
    ASSERT_EQ(::poll(&pending, 1, 2000), 1);
    ASSERT_TRUE(pending.revents & POLLERR);

    int events = 0;
    std::vector<std::string> got;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
    };
    Listen(*s);
    PlainSocket sender;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), std::to_string(i)));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 5; }));
    EXPECT_EQ(got, (std::vector<std::string>{"0", "1", "2", "3", "4"}));

    const uint64_t wakesBefore = s->WakeCount_();
    RunEventLoopFor(300ms);
    // After the error has been taken, the socket must not keep waking. At most 20 wakes in 300 ms
    // are allowed, and no extra events.
    EXPECT_LE(s->WakeCount_() - wakesBefore, 20u);
    EXPECT_EQ(events, 5);
    pollfd after{fd, 0, 0};
    // Nothing is left pending on the descriptor: neither the error nor its queue entry.
    EXPECT_EQ(::poll(&after, 1, 0), 0);

    // And again, with the error coming while datagrams wait.
    s->Write(Loopback(closed), "to nobody again");
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "5"));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 6; }));
    EXPECT_EQ(got.back(), "5");
}

TEST_F(FwUdpSocket, ReadTakesAPendingIcmpErrorAndStillGivesTheDatagram)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    const int fd = s->Handle();
    const int on = 1;
    ASSERT_EQ(::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
    s->Write(Loopback(FreeUdpPort()), "to nobody");
    pollfd pending{fd, 0, 0};
    ASSERT_EQ(::poll(&pending, 1, 2000), 1);
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "after the error"));
    pollfd readable{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 5000), 1);
    // Read itself must get past the pending error and give the datagram, with no event loop run to
    // take the error first.
    fw::Ref<fw::Datagram> d = s->Read(); // no event loop ran in between
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Data(), "after the error");
}

TEST_F(FwUdpSocket, WriteAfterAnIcmpErrorStillSends)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    const int fd = s->Handle();
    const int on = 1;
    ASSERT_EQ(::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
    s->Write(Loopback(FreeUdpPort()), "to nobody");
    pollfd pending{fd, 0, 0};
    ASSERT_EQ(::poll(&pending, 1, 2000), 1);
    PlainSocket receiver;
    // A pending socket error can be reported by the next send call instead of sending. The
    // datagram must arrive anyway.
    s->Write(Loopback(receiver.port()), "after the error"); // no event loop ran in between
    std::optional<Received> r = receiver.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, "after the error");
}

// ---------------------------------------------------------------------------
// Sending

TEST_F(FwUdpSocket, WriteSendsThePayloadUnchanged)
{
    // A payload of exactly kMaxPayload bytes whose byte pattern follows the index, so any damage
    // to it shows.
    std::string large(fw::UDPSocket::kMaxPayload, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char((i * 13 + 1) % 251);
    const std::vector<std::string> payloads = {
        "", "Is there anybody out there?", "a\0b"s, "\xe2\x82\xac \xf0\x9f\x98\x80", "\xff\x00\xfe"s, large,
    };
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    PlainSocket receiver;
    ASSERT_TRUE(receiver.ok());
    for (const std::string& p : payloads) {
        s->Write(Loopback(receiver.port()), p);
        std::optional<Received> r = receiver.receive();
        ASSERT_TRUE(r) << p.size();
        EXPECT_EQ(r->data.size(), p.size());
        EXPECT_EQ(r->data, p);
        EXPECT_EQ(r->address, "127.0.0.1");
        // The receiver sees the socket's bound port as the source port.
        EXPECT_EQ(r->port, s->Port());
    }
}

TEST_F(FwUdpSocket, APayloadTooLargeForOneDatagramIsNotSent)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    PlainSocket receiver;
    // Oversized payloads, one byte past kMaxPayload or 1 MiB, must neither throw nor send.
    EXPECT_NO_THROW(s->Write(Loopback(receiver.port()), std::string(fw::UDPSocket::kMaxPayload + 1, 'x')));
    EXPECT_NO_THROW(s->Write(Loopback(receiver.port()), std::string(1 << 20, 'y')));
    // Because the marker is the first thing the receiver gets, nothing of the oversized writes was
    // sent.
    s->Write(Loopback(receiver.port()), "marker");
    std::optional<Received> r = receiver.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, "marker");
}

TEST_F(FwUdpSocket, UnusableAddressesSendNothingAndRaiseNothing)
{
    PlainSocket receiver;
    ASSERT_TRUE(receiver.ok());
    // P is the receiver's real port, so addresses that are wrong in only one detail still point at
    // a listener, and any datagram they sent would show.
    const std::string P = receiver.portText();
    const std::vector<std::string> unusable = {
        "",
        ":",
        ":" + P,
        "127.0.0.1",
        "127.0.0.1:",
        "127.0.0.1:0",
        "127.0.0.1:65536",
        "127.0.0.1:99999",
        "127.0.0.1:" + P + ".5",
        "127.0.0.1:" + P + ".0",
        "127.0.0.1:" + P + " ",
        " 127.0.0.1:" + P,
        "127.0.0.1 :" + P,
        "127.0.0.1: " + P,
        "127.0.0.1:+" + P,
        "127.0.0.1:-" + P,
        "+127.0.0.1:" + P,
        "127.0.0.1:" + P + "x",
        "127.0.0.1:" + P + ":",
        "127.0.0.1::" + P,
        "127.0.0:" + P,
        "127.0.1:" + P,
        "127:" + P,
        "127.0.0.0.1:" + P,
        "127..0.1:" + P,
        "127.0.0.1.:" + P,
        ".127.0.0.1:" + P,
        "256.0.0.1:" + P,
        "127.0.0.256:" + P,
        "1270.0.0.1:" + P,
        "127.0.0.0001:" + P,
        "0x7f.0.0.1:" + P,
        "0x7f000001:" + P,
        "2130706433:" + P,
        "localhost:" + P,
        "host.example:" + P,
        "[::1]:" + P,
        "::1:" + P,
        "::ffff:127.0.0.1:" + P,
        "127.0.0.1\0:"s + P,
        "127.0.0.1:"s + P + "\0"s,
        "\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97.0.0.1:" + P, // full-width digits
        "127.0.0.1:" + std::string(10000, '0') + P,
        std::string(100000, '1'),
        "127.0.0.1:" + P + std::string(100000, ' '),
    };

    fw::Ref<fw::UDPSocket> bound = BoundSocket(0);
    ASSERT_TRUE(bound->IsConnected());
    fw::Ref<fw::UDPSocket> unbound = fw::New<fw::UDPSocket>();
    // Each address is tried from a bound socket and from one never bound, and neither may throw.
    for (size_t i = 0; i < unusable.size(); ++i) {
        SCOPED_TRACE("address " + std::to_string(i));
        EXPECT_NO_THROW(bound->Write(unusable[i], "bad " + std::to_string(i)));
        EXPECT_NO_THROW(unbound->Write(unusable[i], "bad from unbound " + std::to_string(i)));
    }
    EXPECT_TRUE(bound->IsConnected());
    EXPECT_FALSE(unbound->IsConnected());

    // Datagrams from one socket arrive in order on loopback: the marker comes
    // first when nothing was sent before it.
    bound->Write(Loopback(receiver.port()), "marker");
    std::optional<Received> r = receiver.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, "marker");
    bound->Write(Loopback(receiver.port()), "end");
    r = receiver.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, "end");
    // After the marker and "end", nothing else is waiting: none of the unusable addresses sent
    // anything.
    EXPECT_FALSE(receiver.tryReceive());
}

TEST_F(FwUdpSocket, WriteOnAnUnboundSocketSendsFromAPortTheSystemPicks)
{
    PlainSocket receiver;
    // The socket is never connected, yet Write must still send, with a source port the system
    // picks.
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    s->setPort(6060);
    s->Write(Loopback(receiver.port()), "from an unbound socket");
    std::optional<Received> r = receiver.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, "from an unbound socket");
    EXPECT_EQ(r->address, "127.0.0.1");
    EXPECT_NE(r->port, 0);
    // The socket itself stays unbound, and its port setting unchanged.
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(s->Port(), 6060);
    EXPECT_EQ(s->Handle(), -1);
    EXPECT_FALSE(s->Read());
}

TEST_F(FwUdpSocket, SendToSelfOnALoopbackSocketReachesItself)
{
    // A unicast datagram to the socket's own port comes back to it.
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    std::vector<fw::Ref<fw::Datagram>> got;
    g_onData = [&](fw::UDPSocket& u) { got.push_back(u.Read()); };
    Listen(*s);
    s->Write(Loopback(uint16_t(s->Port())), "to myself");
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0]->Data(), "to myself");
    // The datagram's source port is the socket's own bound port.
    EXPECT_EQ(got[0]->Port(), s->Port());
}

struct AddressCase {
    std::string text;
    uint32_t address;
    uint16_t port;
};

TEST(FwSendAddress, ParsesDottedAddressesWithAPort)
{
    const AddressCase valid[] = {
        {"127.0.0.1:6060", 0x7f000001, 6060},
        {"255.255.255.255:6060", 0xffffffff, 6060},
        {"192.0.2.7:1", 0xc0000207, 1},
        {"0.0.0.0:65535", 0, 65535},
        {"10.20.30.40:1024", 0x0a141e28, 1024},
        {"001.002.003.004:00080", 0x01020304, 80}, // leading zeros count as decimal
        {"1.2.3.4:65535", 0x01020304, 65535},
    };
    for (const AddressCase& c : valid) {
        uint32_t a = 0;
        uint16_t p = 0;
        EXPECT_TRUE(fw::ParseSendAddress(c.text, a, p)) << c.text;
        EXPECT_EQ(a, c.address) << c.text;
        EXPECT_EQ(p, c.port) << c.text;
    }
}

TEST(FwSendAddress, RefusesEverythingElse)
{
    const std::string invalid[] = {
        "",
        ":6060",
        "1.2.3.4",
        "1.2.3.4:",
        "1.2.3:80",
        "1.2.3.4.5:80",
        "256.1.1.1:80",
        "1.2.3.256:80",
        "1.2.3.4:0",
        "1.2.3.4:00000",
        "1.2.3.4:65536",
        "1.2.3.4:100000",
        "1.2.3.4:000080",
        "1.2.3.4:6060.5",
        "1.2.3.4:6060 ",
        " 1.2.3.4:6060",
        "1.2.3.4 :6060",
        "1.2.3.4:+80",
        "1.2.3.4:-80",
        "-1.2.3.4:80",
        "+1.2.3.4:80",
        "1.-2.3.4:80",
        "1.2.3.4:80a",
        "1.2.3.4:8 0",
        "1.2.3.4:0x50",
        "1..3.4:80",
        "1.2.3.:80",
        ".1.2.3:80",
        "1.2.3.4::80",
        "0001.2.3.4:80",
        "localhost:80",
        "[::1]:80",
        "::1:80",
        "::ffff:1.2.3.4:80",
        "1.2.3.4:80\n",
        "1.2.3.4\0:80"s,
        "1.2.3.4:" + std::string(100000, '9'),
        std::string(100000, '.'),
    };
    for (const std::string& text : invalid) {
        uint32_t a = 0;
        uint16_t p = 0;
        // Only the first 40 characters go into a failure message, because some inputs are 100,000
        // characters long.
        EXPECT_FALSE(fw::ParseSendAddress(text, a, p)) << text.substr(0, 40);
    }
}

// ---------------------------------------------------------------------------
// Threads

TEST_F(FwUdpSocket, TheSocketCanBeUsedOffTheUiThread)
{
    PlainSocket receiver;
    PlainSocket sender;
    bool threw = false;
    bool connected = false;
    int32_t port = 0;
    std::string data;
    // The whole life of a socket runs on a plain std::thread with no Qt event loop: set up, bind,
    // write, read, close, rebind and release. No step may throw.
    std::thread worker([&] {
        try {
            fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
            s->Constructor();
            s->setRouterHops(4);
            s->setSendToSelf(false);
            s->setPort(0);
            s->Connect();
            connected = s->IsConnected();
            port = s->Port();
            s->Write(Loopback(receiver.port()), "from a worker");
            sender.sendTo(uint16_t(port), "to a worker");
            pollfd readable{s->Handle(), POLLIN, 0};
            // With no event loop on the worker, it waits with poll and reads directly.
            if (::poll(&readable, 1, 5000) == 1) {
                if (fw::Ref<fw::Datagram> d = s->Read())
                    data = d->Data();
            }
            s->Close();
            s->Connect();
            s.reset(); // released bound, off the UI thread
        } catch (...) {
            threw = true;
        }
    });
    // After join, the worker's results are read here; join orders the worker's writes before these
    // reads.
    worker.join();
    EXPECT_FALSE(threw);
    EXPECT_TRUE(connected);
    EXPECT_GT(port, 0);
    EXPECT_EQ(data, "to a worker");
    std::optional<Received> r = receiver.receive();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, "from a worker");
    // The UI thread retires what the worker closed.
    EXPECT_TRUE(WaitFor([&] { return PortIsFree(uint16_t(port)); }));
}

TEST_F(FwUdpSocket, EventsOfASocketBoundOffTheUiThreadComeOnTheUiThread)
{
    // The socket is bound on another thread, but its handler must run on the application's main
    // thread.
    fw::Ref<fw::UDPSocket> s = fw::New<fw::UDPSocket>();
    std::vector<std::string> got;
    QThread* handlerThread = nullptr;
    g_onData = [&](fw::UDPSocket& u) {
        handlerThread = QThread::currentThread();
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
    };
    Listen(*s);
    std::thread([&] {
        s->setPort(0);
        s->Connect();
    }).join();
    ASSERT_TRUE(s->IsConnected());
    const uint16_t p = uint16_t(s->Port());
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(p, "hello"));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], "hello");
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());

    // Close from another thread: no event may follow, and the port must become free while the main
    // thread runs its loop.
    std::thread([&] { s->Close(); }).join();
    EXPECT_FALSE(s->IsConnected());
    EXPECT_TRUE(WaitFor([&] { return PortIsFree(p); }));
    ASSERT_TRUE(sender.sendTo(p, "after close"));
    RunEventLoopFor(100ms);
    EXPECT_EQ(got.size(), 1u);
}

// ---------------------------------------------------------------------------
// The receiving thread and its queue

// The receiving threads of the process's sockets, found by their name.
int ReceivingThreads()
{
    // Counts the threads whose name under /proc/self/task is "udp-receive". This works on Linux
    // only.
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == "udp-receive")
            ++count;
    }
    return count;
}

// Waits for `condition` without running the event loop: the UI thread stays
// busy, as it is while it paints or runs a slow handler.
bool WaitWithoutEvents(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 5s)
{
    // Yields without running any events until the condition holds, and gives false once the
    // deadline has passed.
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool SystemQueueEmpty(int fd)
{
    // A zero-timeout poll: true when the system has nothing readable queued on the descriptor.
    pollfd readable{fd, POLLIN, 0};
    return ::poll(&readable, 1, 0) == 0;
}

// Sends the numbered payloads `first`..`last` to the port in small groups
// that the system's buffer holds for sure (four of the largest payloads, or
// 64 of a few bytes), each group once the system's queue is empty again:
// whatever the UI thread does, only the receiving thread can make room. False
// when the queue wasn't emptied in time.
bool SendInGroups(const PlainSocket& sender, const fw::UDPSocket& s, int first, int last,
                  const std::string& padding = "", int group = 4)
{
    for (int i = first; i <= last;) {
        for (int j = 0; j < group && i <= last; ++j, ++i) {
            if (!sender.sendTo(uint16_t(s.Port()), std::to_string(i) + padding))
                return false;
        }
        // The main thread processes no events while it waits here, so only the socket's receiving
        // thread can empty the queue.
        if (!WaitWithoutEvents([&] { return SystemQueueEmpty(s.Handle()); }))
            return false;
    }
    return true;
}

// Numbered datagrams ("0", "1", ...) to a port as fast as the system takes
// them, from a thread of their own, until stopped, a million are sent or 20 s
// have passed.
class Flood {
public:
    // The thread starts sending as soon as the object is constructed.
    explicit Flood(uint16_t port) : thread_([this, port] { run(port); }) { }
    ~Flood() { stop(); }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    void stop()
    {
        stop_ = true;
        // The check for joinable makes a second stop, such as the one in the destructor, do
        // nothing.
        if (thread_.joinable())
            thread_.join();
    }
    // Every datagram numbered below this has been handed to the system.
    int sent() const { return sent_; }

private:
    void run(uint16_t port)
    {
        PlainSocket out;
        const auto end = std::chrono::steady_clock::now() + 20s;
        for (int i = 0; i < 1000000 && !stop_ && std::chrono::steady_clock::now() < end; ++i) {
            out.sendTo(port, std::to_string(i));
            // Set after each send, so every number below sent() has been handed over.
            sent_ = i + 1;
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> sent_{0};
    // Declared last because members are initialized in declaration order: stop_ and sent_ exist
    // before the thread starts to use them.
    std::thread thread_;
};

class FwUdpSocketQueue : public FwUdpSocket {
protected:
    // A bound socket whose receiving thread runs: it starts once the event
    // loop runs, so one datagram is let through first.
    fw::Ref<fw::UDPSocket> ReceivingSocket()
    {
        // The handler counts events, collects payloads and counts nil reads in the fixture's
        // members. "first" is sent and received so that the receiving thread is running, and the
        // counters are reset before the socket is returned.
        fw::Ref<fw::UDPSocket> s = BoundSocket(0);
        g_onData = [&](fw::UDPSocket& u) {
            ++events;
            if (fw::Ref<fw::Datagram> d = u.Read())
                got.push_back(d->Data());
            else
                ++nils;
        };
        Listen(*s);
        PlainSocket sender;
        EXPECT_TRUE(sender.sendTo(uint16_t(s->Port()), "first"));
        EXPECT_TRUE(WaitFor([&] { return got.size() == 1; }));
        // Exactly one more receiving thread must exist than when the fixture was created.
        EXPECT_EQ(ReceivingThreads(), threadsBefore + 1);
        got.clear();
        events = 0;
        return s;
    }

    static std::vector<std::string> Numbered(int first, int last, const std::string& padding = "")
    {
        std::vector<std::string> texts;
        for (int i = first; i <= last; ++i)
            texts.push_back(std::to_string(i) + padding);
        return texts;
    }

    // Counted when the fixture is constructed, before any socket of the test exists.
    const int threadsBefore = ReceivingThreads();
    int events = 0;
    int nils = 0;
    std::vector<std::string> got;
};

TEST_F(FwUdpSocketQueue, ABurstFarLargerThanTheSystemsBufferComesWholeWhileTheUiThreadIsBusy)
{
    constexpr int kCount = 2000;
    fw::Ref<fw::UDPSocket> s = ReceivingSocket();
    // 8 KiB: the system holds nine such datagrams.
    const int small = 4096;
    // Linux doubles the 4096 bytes asked for, giving 8192; the check allows no more.
    ASSERT_EQ(::setsockopt(s->Handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    ASSERT_LE(IntOption(s->Handle(), SOL_SOCKET, SO_RCVBUF), 8192);

    PlainSocket sender;
    ASSERT_TRUE(SendInGroups(sender, *s, 0, kCount - 1)) << "the system's queue was not emptied";
    // Events are raised only on the main thread's loop, which did not run during the sending.
    EXPECT_EQ(events, 0); // the UI thread raised nothing meanwhile

    ASSERT_TRUE(WaitFor([&] { return int(got.size()) == kCount; }, 10s)) << got.size();
    RunEventLoopFor(50ms);
    EXPECT_EQ(events, kCount);
    EXPECT_EQ(nils, 0);
    EXPECT_EQ(got, Numbered(0, kCount - 1));
    // Nothing was dropped, and the socket's own queue is empty again.
    EXPECT_EQ(s->DroppedCount_(), 0u);
    EXPECT_EQ(s->QueuedCount_(), 0u);
}

// The queue limits to set, the size of each payload, how many are sent, and how many the queue
// should keep.
struct QueueBoundCase {
    const char* name;
    size_t mostDatagrams;
    size_t mostBytes;
    size_t payloadSize;
    int sent;
    int kept;
};

TEST_F(FwUdpSocketQueue, AFullQueueDropsAndCountsWhatComesPastItsBoundsAndNeverBlocks)
{
    const QueueBoundCase cases[] = {
        {"by count", 10, 1 << 20, 10, 50, 10},
        // 30,000 bytes each: three fit in 100,000 bytes with their bookkeeping, four don't.
        {"by bytes", 1000, 100000, 30000, 8, 3},
        // Ten payloads of 30,000 bytes fill 300,000 bytes exactly: with their
        // bookkeeping only nine fit.
        {"by bytes, bookkeeping included", 1000, 300000, 30000, 12, 9},
    };
    for (const QueueBoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        fw::Ref<fw::UDPSocket> s = ReceivingSocket();
        s->setQueueLimits_(c.mostDatagrams, c.mostBytes);
        // The number is followed by payloadSize - 1 spaces, so one-digit numbers give exactly
        // payloadSize bytes. The datagrams kept in the cases on bytes have one-digit numbers, 0 to
        // 8.
        const std::string padding(c.payloadSize - 1, ' ');

        // The UI thread busy: the receiving thread goes on taking what comes
        // (the system's queue empties) though its own queue is full.
        PlainSocket sender;
        ASSERT_TRUE(SendInGroups(sender, *s, 0, c.sent - 1, padding)) << "the receiving thread blocked";
        // The oldest datagrams are kept up to the limit, and every later one is dropped and
        // counted.
        EXPECT_EQ(s->QueuedCount_(), size_t(c.kept));
        EXPECT_EQ(s->DroppedCount_(), uint64_t(c.sent - c.kept));

        // The oldest were kept, and the queue takes datagrams again once read.
        ASSERT_TRUE(WaitFor([&] { return int(got.size()) == c.kept; }));
        // Once the queue has been read, it takes new datagrams again.
        ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "after"));
        ASSERT_TRUE(WaitFor([&] { return int(got.size()) == c.kept + 1; }));
        RunEventLoopFor(50ms);
        EXPECT_EQ(events, c.kept + 1);
        std::vector<std::string> expected = Numbered(0, c.kept - 1, padding);
        expected.push_back("after");
        // The events delivered exactly the kept datagrams in order, then "after"; the drop count
        // stays as it was.
        EXPECT_EQ(got, expected);
        EXPECT_EQ(s->DroppedCount_(), uint64_t(c.sent - c.kept));
        got.clear();
        events = 0;
    }
}

// Each case sets the payload padding, the group size for SendInGroups, how many are sent, and the
// range of how many the queue may keep.
struct DefaultBoundCase {
    const char* name;
    std::string padding; // after the number that starts each payload
    int group; // datagrams sent at once
    int sent;
    int fewestKept;
    int mostKept;
};

TEST_F(FwUdpSocketQueue, ByDefaultTheQueueHolds65536DatagramsOr96MiBWithTheirBookkeeping)
{
    const DefaultBoundCase cases[] = {
        // A few bytes each: 65,600 are under 9 MB, bookkeeping included.
        {"65,536 datagrams", "", 64, 65600, 65536, 65536},
        // 65,490 to 65,493 bytes each: 1,537 payloads fit in 96 MiB
        // (100,663,296 bytes) with 1,665 to spare; the bookkeeping of each
        // datagram leaves room for fewer, but for 1,530 while it stays under
        // 250 bytes.
        {"96 MiB", std::string(65489, '.'), 4, 1600, 1530, 1536},
    };
    for (const DefaultBoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        fw::Ref<fw::UDPSocket> s = ReceivingSocket();
        PlainSocket sender;
        // Groups of 64 for tiny payloads and 4 for near-maximal ones keep every group within the
        // system's buffer.
        ASSERT_TRUE(SendInGroups(sender, *s, 0, c.sent - 1, c.padding, c.group))
            << "the receiving thread blocked";
        // The kept count is checked against a range because the test does not fix the size of the
        // per-datagram bookkeeping.
        const int kept = int(s->QueuedCount_());
        EXPECT_GE(kept, c.fewestKept);
        EXPECT_LE(kept, c.mostKept);
        // Every datagram that was sent is either kept or counted as dropped.
        EXPECT_EQ(s->DroppedCount_(), uint64_t(c.sent - kept));
        EXPECT_EQ(events, 0);
        // Its datagrams go with the binding: nothing is raised for them.
        s->Close();
    }
}

TEST_F(FwUdpSocketQueue, TrafficFarPastTheByteBoundComesWholeWhenReadAsItComes)
{
    // 2,400 payloads of 65,000 bytes and more: 156 MB, over half as much
    // again as the queue holds at once.
    constexpr int kCount = 2400;
    constexpr int kBatch = 200;
    const std::string padding(65000, '.');
    fw::Ref<fw::UDPSocket> s = ReceivingSocket();
    // The handler reads each datagram as it comes, checking its number and its full size: the
    // digits of the number plus 65,000 bytes of padding.
    std::vector<int> numbers;
    int wrongSizes = 0;
    g_onData = [&](fw::UDPSocket& u) {
        if (fw::Ref<fw::Datagram> d = u.Read()) {
            numbers.push_back(std::stoi(d->Data()));
            if (d->Data().size() != std::to_string(numbers.back()).size() + padding.size())
                ++wrongSizes;
        }
    };

    PlainSocket sender;
    for (int first = 0; first < kCount; first += kBatch) {
        // The last number of the batch, for example 2399 when first is 2200.
        const int last = std::min(first + kBatch, kCount) - 1;
        ASSERT_TRUE(SendInGroups(sender, *s, first, last, padding)) << "the receiving thread blocked";
        // Each batch of 200 (about 13 MB) is read in full before the next one is sent, so the
        // queue never gets near its byte bound and nothing is dropped.
        ASSERT_TRUE(WaitFor([&] { return int(numbers.size()) == last + 1; }, 10s))
            << numbers.size() << " of " << last + 1 << ", " << s->DroppedCount_() << " dropped";
    }
    std::vector<int> expected(kCount);
    for (int i = 0; i < kCount; ++i)
        expected[size_t(i)] = i;
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(wrongSizes, 0);
    EXPECT_EQ(s->DroppedCount_(), 0u);
}

// The sanitizers' allocators hold freed memory back on purpose.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
long ResidentKiB()
{
    // The second field of statm is resident pages, and the page size turns it into KiB.
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(FwUdpSocketQueue, TheMemoryOfAnEmptiedQueueIsGivenBack)
{
    constexpr int kCount = 1200; // 78 MB of payload
    fw::Ref<fw::UDPSocket> s = ReceivingSocket();
    // The handler drops each datagram at once, so the queue is the only thing holding payload
    // memory.
    g_onData = [&](fw::UDPSocket& u) {
        if (u.Read())
            ++events; // and let go at once
    };
    const long before = ResidentKiB();
    PlainSocket sender;
    ASSERT_TRUE(SendInGroups(sender, *s, 0, kCount - 1, std::string(65000, '.')));
    EXPECT_EQ(s->DroppedCount_(), 0u);
    // While the 1200 datagrams wait, resident memory must have grown by over 60 MiB.
    EXPECT_GT(ResidentKiB() - before, 60 * 1024); // the queue holds it

    // Once all are read, resident memory must fall to within 16 MiB of the start within 2 s, with
    // no further traffic.
    ASSERT_TRUE(WaitFor([&] { return events == kCount; }, 10s));
    // Soon given back to the system, though nothing more arrives.
    EXPECT_TRUE(WaitFor([&] { return ResidentKiB() - before < 16 * 1024; }, 2s))
        << ResidentKiB() - before << " KiB above the start";
}
#endif

TEST_F(FwUdpSocketQueue, ClosingAnIdleSocketEndsItsThreadAtOnce)
{
    // Close on a socket that receives nothing must end its receiving thread and free the port
    // within 200 ms.
    fw::Ref<fw::UDPSocket> s = ReceivingSocket();
    const uint16_t p = uint16_t(s->Port());
    const auto start = std::chrono::steady_clock::now();
    s->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_EQ(ReceivingThreads(), threadsBefore);
    EXPECT_TRUE(PortIsFree(p));
}

TEST_F(FwUdpSocketQueue, TheThreadTakesNoDatagramBeforeTheEventLoopRuns)
{
    fw::Ref<fw::UDPSocket> s = BoundSocket(0);
    ASSERT_TRUE(s->IsConnected());
    // Connect starts the receiving thread, but it takes no datagram before the event loop runs.
    // The datagram stays in the system's queue, and QueuedCount_ stays 0.
    EXPECT_EQ(ReceivingThreads(), threadsBefore + 1); // started by Connect
    PlainSocket sender;
    ASSERT_TRUE(sender.sendTo(uint16_t(s->Port()), "waits for the event loop"));
    // A program that reads the socket itself finds it in the system's queue.
    EXPECT_FALSE(WaitWithoutEvents([&] { return SystemQueueEmpty(s->Handle()); }, 100ms));
    EXPECT_EQ(s->QueuedCount_(), 0u);

    g_onData = [&](fw::UDPSocket& u) {
        if (fw::Ref<fw::Datagram> d = u.Read())
            got.push_back(d->Data());
    };
    Listen(*s);
    // Once the loop runs with a handler, the datagram that waited is delivered.
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], "waits for the event loop");
}

// The descriptors the process holds open.
int OpenDescriptors()
{
    // Counts the entries of /proc/self/fd. The iterator's own descriptor is counted each time, so
    // two counts compare equally.
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Each fault names the failure, gives a function that throws as thread creation would, and gives
// the error code then expected from LastErrorCode.
struct ThreadStartFault {
    const char* name;
    void (*raise)();
    int error;
};

TEST_F(FwUdpSocketQueue, AReceivingThreadThatCannotStartFailsTheBindAndTheNextConnectTriesAgain)
{
    const ThreadStartFault faults[] = {
        {"thread limit",
         [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
         EAGAIN},
        {"no memory", [] { throw std::bad_alloc(); }, ENOMEM},
    };
    for (const ThreadStartFault& f : faults) {
        SCOPED_TRACE(f.name);
        const uint16_t p = FreeUdpPort();
        ASSERT_NE(p, 0);
        // Bound before: the failed Connect ends the old binding too.
        fw::Ref<fw::UDPSocket> s = BoundSocket(p);
        ASSERT_TRUE(s->IsConnected());
        s->Close();
        const int descriptorsBefore = OpenDescriptors();
        s->Connect();
        ASSERT_TRUE(s->IsConnected());
        ASSERT_EQ(ReceivingThreads(), threadsBefore + 1);

        int starts = 0;
        // The hook replaces the thread start for the next Connect and throws before returning any
        // thread.
        fw::SetReceivingThreadStartForTesting([&](std::function<void()>) -> std::thread {
            ++starts;
            f.raise();
            return {};
        });
        EXPECT_NO_THROW(s->Connect());
        // Restored at once, so the later Connect starts a real thread.
        fw::SetReceivingThreadStartForTesting(nullptr);
        EXPECT_EQ(starts, 1);
        // A failed thread start must undo the whole bind: unbound, port 0, error code set, no
        // descriptor, no thread, and no descriptor left open.
        EXPECT_FALSE(s->IsConnected());
        EXPECT_EQ(s->Port(), 0);
        EXPECT_EQ(s->LastErrorCode(), f.error);
        EXPECT_EQ(s->Handle(), -1);
        EXPECT_FALSE(s->Read());
        EXPECT_TRUE(PortIsFree(p));
        EXPECT_EQ(ReceivingThreads(), threadsBefore);
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore);

        // Threads to be had again: the next Connect binds the port last set,
        // and the datagrams that come raise their events.
        std::vector<std::string> got;
        g_onData = [&](fw::UDPSocket& u) {
            if (fw::Ref<fw::Datagram> d = u.Read())
                got.push_back(d->Data());
        };
        Listen(*s);
        // The next Connect binds the port last set, p, although Port read 0 after the failure.
        s->Connect();
        ASSERT_TRUE(s->IsConnected());
        EXPECT_EQ(s->Port(), p);
        EXPECT_EQ(s->LastErrorCode(), 0);
        PlainSocket sender;
        ASSERT_TRUE(sender.sendTo(p, "after the failed start"));
        ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
        EXPECT_EQ(got[0], "after the failed start");
        EXPECT_EQ(ReceivingThreads(), threadsBefore + 1);
        g_onData = nullptr;
    }
}

// How the program lets go of a socket while datagrams pour in.
enum class LetGo { CloseInHandler, CloseFromTimer, ReleaseInHandler, ReleaseFromTimer };

class FwUdpSocketLetGo : public FwUdpSocketQueue, public ::testing::WithParamInterface<LetGo> { };

// A flood of datagrams comes faster than the handler runs, and the socket is closed or released
// either inside the handler or from a timer after 500 events. No event may follow, the receiving
// thread must end, and the port must be freed.
TEST_P(FwUdpSocketLetGo, DuringAFloodStopsTheEventsAndTheThreadAtOnce)
{
    const LetGo how = GetParam();
    const bool inHandler = how == LetGo::CloseInHandler || how == LetGo::ReleaseInHandler;
    const bool release = how == LetGo::ReleaseInHandler || how == LetGo::ReleaseFromTimer;
    fw::Ref<fw::UDPSocket> s = ReceivingSocket();
    const uint16_t p = uint16_t(s->Port());

    int eventsAtLetGo = -1;
    int threadsAtLetGo = -1;
    size_t queuedAtLetGo = 0;
    auto letGo = [&] {
        eventsAtLetGo = events;
        queuedAtLetGo = s->QueuedCount_();
        if (release)
            s.reset();
        else
            s->Close();
        // The thread count is taken right after letting go.
        threadsAtLetGo = ReceivingThreads();
    };
    // Let go of inside its handler, the socket itself goes when the handler
    // returns, and its thread with it.
    const bool threadGoesAtOnce = how != LetGo::ReleaseInHandler;
    g_onData = [&](fw::UDPSocket& u) {
        ++events;
        u.Read();
        // Inside the handler, the socket is let go of on the 500th event.
        if (inHandler && events == 500)
            letGo();
        // Slower than the flood: datagrams wait in the queue.
        const auto until = std::chrono::steady_clock::now() + 20us;
        while (std::chrono::steady_clock::now() < until) { }
    };
    // The timer checks every millisecond and lets go only once, because eventsAtLetGo is set by
    // the first call.
    QTimer timer;
    if (!inHandler) {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (events >= 500 && eventsAtLetGo < 0)
                letGo();
        });
        timer.start();
    }

    // The flood starts only after the handler and timer are in place.
    Flood flood(p);
    ASSERT_TRUE(WaitFor([&] { return eventsAtLetGo >= 0; }, 10s));
    // Datagrams were still queued when the socket was let go of, so the test shows that they raise
    // nothing.
    EXPECT_GT(queuedAtLetGo, 0u);
    // In every case except release inside the handler, the thread must already be gone when letGo
    // returns.
    if (threadGoesAtOnce) {
        EXPECT_EQ(threadsAtLetGo, threadsBefore);
    }
    RunEventLoopFor(100ms); // datagrams still pour in
    // The flood goes on for another 100 ms, yet no event may come.
    EXPECT_EQ(events, eventsAtLetGo);
    EXPECT_EQ(ReceivingThreads(), threadsBefore);
    EXPECT_TRUE(PortIsFree(p));
    if (release) {
        EXPECT_FALSE(s);
        return;
    }

    // Bound anew: what the old binding held went with it, so only datagrams
    // sent from now on arrive.
    const int sentBefore = flood.sent();
    std::vector<int> numbers;
    g_onData = [&](fw::UDPSocket& u) {
        if (fw::Ref<fw::Datagram> d = u.Read())
            numbers.push_back(std::stoi(d->Data()));
    };
    s->setPort(p);
    s->Connect();
    ASSERT_TRUE(s->IsConnected());
    ASSERT_TRUE(WaitFor([&] { return numbers.size() >= 100; }, 10s));
    flood.stop();
    // The smallest number received after rebinding is at least sentBefore, so nothing held by the
    // old binding was delivered.
    EXPECT_GE(*std::min_element(numbers.begin(), numbers.end()), sentBefore);
}

// Gives each parameter a readable name in the test names.
std::string LetGoName(const ::testing::TestParamInfo<LetGo>& info)
{
    switch (info.param) {
    case LetGo::CloseInHandler:
        return "CloseInHandler";
    case LetGo::CloseFromTimer:
        return "CloseFromTimer";
    case LetGo::ReleaseInHandler:
        return "ReleaseInHandler";
    case LetGo::ReleaseFromTimer:
        return "ReleaseFromTimer";
    }
    return "Unknown";
}

// Runs the flood test once for each way of letting go.
INSTANTIATE_TEST_SUITE_P(Ways, FwUdpSocketLetGo,
                         ::testing::Values(LetGo::CloseInHandler, LetGo::CloseFromTimer,
                                           LetGo::ReleaseInHandler, LetGo::ReleaseFromTimer),
                         LetGoName);

} // namespace

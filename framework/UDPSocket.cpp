#include "UDPSocket.h"

#include "Properties.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>

// The socket is a plain POSIX IPv4 UDP socket watched by a QSocketNotifier,
// not a QUdpSocket: that gives exact control over the socket options (address
// reuse, broadcast, receive buffer size, TTL, multicast loop-back), lets the
// socket raise DataAvailable once per datagram from the kernel's own queue,
// and keeps Qt from buffering or reading ahead of the program.
//
// How DataAvailable is raised: when the notifier reports the socket readable,
// it is disabled and a loop runs: peek whether a datagram waits; if so raise
// DataAvailable and go round again. Once a datagram has been taken, a loop
// that finds none waiting waits up to 200 us for the next one: a stream of
// datagrams is taken in one pass instead of one pass of the event loop each
// (whose bookkeeping, and the relayout of a list that a handler added to,
// cost more than logging a datagram). The loop ends when none comes, or
// after a time budget of 4 ms, waits included, so that Qt can paint and
// handle input in between; the notifier is then enabled again and, being
// level-triggered, fires again while datagrams remain. A raise whose handlers read nothing (or with no
// handler) ends the loop and leaves the notifier off for 50 ms, so that an
// unread datagram is offered again and again but never makes the process
// spin. Disabling the notifier while handlers run also keeps a handler that
// runs an event loop of its own from being re-entered.

namespace fw {

namespace {

constexpr size_t kReceiveBufferSize = 65536; // more than any IPv4 datagram
constexpr int kWantedKernelBuffer = 4 << 20; // the kernel doubles it: 8 MiB
constexpr std::chrono::milliseconds kTimeBudget{4};
constexpr std::chrono::microseconds kStreamGap{200};
constexpr std::chrono::milliseconds kRetryDelay{50};
constexpr int kMaxErrorsPerWake = 8;
constexpr int kMaxEmptyWakes = 3;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Runs `f` on the UI thread: at once when called there, otherwise queued to
// the UI thread's event loop.
template <class F>
void onUiThreadRun(F&& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        f();
    else
        QMetaObject::invokeMethod(app, std::forward<F>(f), Qt::QueuedConnection);
}

// Takes the socket's pending asynchronous error (an ICMP report such as port
// unreachable) and empties its error queue, so that neither is reported again
// nor keeps the socket signalling readiness.
void consumeErrors(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        // Nothing more can be done for a descriptor that refuses this.
    }
    for (int i = 0; i < 64; ++i) {
        char data[512];
        char control[512];
        iovec io{data, sizeof data};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0 && errno != EINTR)
            break; // EAGAIN: the queue is empty
    }
}

// 1 when a datagram waits (zero-length ones too), 0 when none does, -1 after
// an error, which has been taken off the socket.
int peekDatagram(int fd)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        char byte;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC);
        if (n >= 0)
            return 1;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        consumeErrors(fd);
        return -1;
    }
    return 0;
}

// Waits until a datagram (or an error report) is ready, for the stream gap
// at most and not past the time budget; true when one is.
bool awaitDatagram(int fd, std::chrono::steady_clock::time_point start)
{
    const auto left = kTimeBudget - (std::chrono::steady_clock::now() - start);
    const auto wait = std::min<std::chrono::nanoseconds>(kStreamGap, left);
    if (wait <= std::chrono::nanoseconds::zero())
        return false;
    pollfd readable{fd, POLLIN, 0};
    const timespec timeout{0, long(wait.count())};
    // EINTR ends the wait too: the notifier looks again.
    return ::ppoll(&readable, 1, &timeout, nullptr) > 0;
}

// The options that steer what the socket sends. Failures leave the system's
// defaults in place; the error number is returned (0 when all went through).
int applySendOptions(int fd, int32_t routerHops, bool sendToSelf)
{
    int failed = 0;
    const int ttl = std::clamp<int32_t>(routerHops, 1, 255);
    if (::setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0)
        failed = errno;
    const int multicastTtl = std::clamp<int32_t>(routerHops, 0, 255);
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &multicastTtl, sizeof multicastTtl) != 0)
        failed = errno;
    const int loop = sendToSelf ? 1 : 0;
    if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0)
        failed = errno;
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        failed = errno;
    return failed;
}

// Sends one datagram; 0 or the error number.
int sendDatagram(int fd, const sockaddr_in& to, const String& data)
{
    bool retried = false;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t n = ::sendto(fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                                   reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n >= 0)
            return 0;
        if (errno == EINTR)
            continue;
        // A pending ICMP report of an earlier send can come back here instead
        // of this send's outcome: it is taken now, so send once more.
        if (!retried && (errno == ECONNREFUSED || errno == EHOSTUNREACH || errno == ENETUNREACH)) {
            retried = true;
            continue;
        }
        return errno;
    }
    return EINTR;
}

} // namespace

// ---------------------------------------------------------------------------
// Datagram

const ClassTable& Datagram::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(Object::ClassTable_(), "Datagram", 0, 0, 0);
        t->instanceSize = sizeof(Datagram);
        t->allocate = []() -> Object* { return new Datagram; };
        return t;
    }();
    return *table;
}

void Datagram::set(String address, int32_t port, String data)
{
    address_ = std::move(address);
    port_ = port;
    data_ = std::move(data);
}

// ---------------------------------------------------------------------------
// SocketCore

const ClassTable& SocketCore::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(Object::ClassTable_(), "SocketCore", 0, 0, 0);
        t->instanceSize = sizeof(SocketCore);
        t->properties = {
            Property<&SocketCore::setPort, &SocketCore::Port>("Port", PropertyType::Integer, "SocketCore"),
        };
        t->events.push_back({"Error", "(code As Integer)", nullptr});
        return t;
    }();
    return *table;
}

int32_t SocketCore::Port() const
{
    if (IsConnected())
        return boundPort_;
    return connectFailed_ ? 0 : requestedPort_;
}

void SocketCore::setPort(int32_t port)
{
    requestedPort_ = port;
    connectFailed_ = false;
}

// ---------------------------------------------------------------------------
// UDPSocket

// One bound descriptor and its notifier. A Connect makes a new one and a
// Close retires it; callbacks that outlive it find it retired.
struct UDPSocket::Binding {
    explicit Binding(int descriptor) : fd(descriptor) { }
    const int fd;
    // UI thread only:
    bool retired = false;
    QPointer<QSocketNotifier> notifier;
    int emptyWakes = 0;
};

struct UDPSocket::Impl : std::enable_shared_from_this<UDPSocket::Impl> {
    // Guards `owner` and `current` between the thread that uses the socket
    // and the UI thread, where the notifier runs.
    mutable std::mutex mutex;
    UDPSocket* owner = nullptr;
    std::shared_ptr<Binding> current;

    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> wakes{0};
    std::unique_ptr<char[]> buffer{new char[kReceiveBufferSize]};

    std::shared_ptr<Binding> binding() const
    {
        std::lock_guard lock(mutex);
        return current;
    }

    // Takes the current binding away (the socket counts as unbound at once)
    // and retires it on the UI thread: notifier off, then the descriptor
    // closed, so that no notifier ever watches a closed or reused descriptor.
    void unbind()
    {
        std::shared_ptr<Binding> b;
        {
            std::lock_guard lock(mutex);
            b = std::move(current);
        }
        if (b)
            onUiThreadRun([b] { retire(*b); });
    }

    static void retire(Binding& b)
    {
        if (b.retired)
            return;
        b.retired = true;
        if (QSocketNotifier* n = b.notifier.data()) {
            n->setEnabled(false);
            // Possibly inside its own activation: delete it later.
            if (QCoreApplication::instance())
                n->deleteLater();
            else
                delete n;
        }
        if (::close(b.fd) != 0) {
            // On Linux the descriptor is released even when close reports an
            // error (EINTR, EIO): nothing to retry.
        }
    }

    // Starts watching a new binding, on the UI thread.
    void arm(const std::shared_ptr<Binding>& b)
    {
        if (!QCoreApplication::instance())
            return; // no event loop, so no events: Read still works
        std::weak_ptr<Impl> self = weak_from_this();
        onUiThreadRun([self, b] {
            if (b->retired)
                return;
            auto* n = new QSocketNotifier(qintptr(b->fd), QSocketNotifier::Read);
            b->notifier = n;
            std::weak_ptr<Binding> wb = b;
            QObject::connect(n, &QSocketNotifier::activated, n, [self, wb] { readable(self, wb); });
            n->setEnabled(true);
        });
    }

    static void resume(const std::weak_ptr<Binding>& wb)
    {
        std::shared_ptr<Binding> b = wb.lock();
        if (b && !b->retired && b->notifier)
            b->notifier->setEnabled(true);
    }

    // The notifier's activation: raises DataAvailable once per waiting
    // datagram, within the time budget (see the top of this file).
    static void readable(const std::weak_ptr<Impl>& weakImpl, const std::weak_ptr<Binding>& weakBinding)
    {
        std::shared_ptr<Impl> impl = weakImpl.lock();
        std::shared_ptr<Binding> b = weakBinding.lock();
        if (!impl || !b || b->retired || !b->notifier)
            return;
        impl->wakes.fetch_add(1, std::memory_order_relaxed);
        QPointer<QSocketNotifier> notifier = b->notifier;
        notifier->setEnabled(false);

        // Keeps the socket alive while its handlers run; declared after
        // `impl`, so that it lets go first.
        Ref<Object> keep;
        {
            std::lock_guard lock(impl->mutex);
            if (impl->current != b || !impl->owner)
                return; // closed off the UI thread; its retirement is on the way
            keep = Ref<Object>(impl->owner);
        }
        UDPSocket& socket = *impl->owner;

        const auto start = std::chrono::steady_clock::now();
        bool pause = false;
        int errors = 0;
        bool found = false;
        for (;;) {
            int waiting = peekDatagram(b->fd);
            if (waiting == 0 && found && awaitDatagram(b->fd, start))
                waiting = peekDatagram(b->fd);
            if (waiting == 0)
                break;
            if (waiting < 0) {
                if (++errors > kMaxErrorsPerWake) {
                    pause = true;
                    break;
                }
                continue;
            }
            found = true;
            const uint64_t readsBefore = impl->reads.load();
            socket.raise("DataAvailable");
            if (b->retired)
                return; // a handler closed or rebound the socket
            if (keep->referenceCount() == 1)
                return; // the program let the socket go: it goes now, silently
            {
                std::lock_guard lock(impl->mutex);
                if (impl->current != b)
                    return; // closed off the UI thread meanwhile
            }
            if (impl->reads.load() == readsBefore) {
                // No handler took the datagram: offer it again later.
                pause = true;
                break;
            }
            if (std::chrono::steady_clock::now() - start >= kTimeBudget)
                break;
        }

        if (found) {
            b->emptyWakes = 0;
        } else if (!pause) {
            // Woken with nothing to read: an error report may be what made the
            // socket ready. Take it; wake after wake like this means pause.
            consumeErrors(b->fd);
            if (++b->emptyWakes >= kMaxEmptyWakes) {
                b->emptyWakes = 0;
                pause = true;
            }
        }
        if (!notifier)
            return;
        if (pause)
            QTimer::singleShot(kRetryDelay, notifier.data(), [weakBinding] { resume(weakBinding); });
        else
            notifier->setEnabled(true);
    }
};

const ClassTable& UDPSocket::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string U = "UDPSocket";
        auto* t = RuntimeNewClass(SocketCore::ClassTable_(), U, 0, 0, 0);
        t->instanceSize = sizeof(UDPSocket);
        t->allocate = []() -> Object* { return new UDPSocket; };
        t->properties = {
            Property<&UDPSocket::setRouterHops, &UDPSocket::RouterHops>("RouterHops", T::Integer, U),
            Property<&UDPSocket::setSendToSelf, &UDPSocket::SendToSelf>("SendToSelf", T::Boolean, U),
        };
        t->events.push_back({"DataAvailable", "()", nullptr});
        t->events.push_back({"SendComplete", "(userAborted As Boolean)", nullptr});
        return t;
    }();
    return *table;
}

UDPSocket::UDPSocket() : impl_(std::make_shared<Impl>())
{
    impl_->owner = this;
}

UDPSocket::~UDPSocket()
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->owner = nullptr;
    }
    impl_->unbind();
}

void UDPSocket::Constructor()
{
}

bool UDPSocket::IsConnected() const
{
    return impl_->binding() != nullptr;
}

int UDPSocket::Handle() const
{
    std::shared_ptr<Binding> b = impl_->binding();
    return b ? b->fd : -1;
}

uint64_t UDPSocket::WakeCount_() const
{
    return impl_->wakes.load();
}

void UDPSocket::Close()
{
    impl_->unbind();
}

void UDPSocket::Connect()
{
    impl_->unbind();
    boundPort_ = 0;
    connectFailed_ = true; // until the bind below succeeds
    lastError_ = 0;

    if (requestedPort_ < 0 || requestedPort_ > 65535) {
        lastError_ = EINVAL;
        return;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = errno;
        return;
    }
    auto fail = [&] {
        lastError_ = errno;
        if (::close(fd) != 0) {
            // Released anyway on Linux.
        }
    };

    // Another program (or a second instance) may listen on the same port, for
    // broadcasts to reach both.
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return fail();

    // Room for bursts while the UI thread is busy. As root the system's limit
    // can be passed; otherwise the system caps the size at its limit.
    const int wanted = kWantedKernelBuffer;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &wanted, sizeof wanted) != 0 &&
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof wanted) != 0) {
        // The system's default size stays; the socket works with it.
    }

    if (const int error = applySendOptions(fd, routerHops_, sendToSelf_))
        lastError_ = error; // the system's defaults stay for that option

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(uint16_t(requestedPort_));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail();

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return fail();

    auto b = std::make_shared<Binding>(fd);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->current = b;
    }
    boundPort_ = ntohs(bound.sin_port);
    connectFailed_ = false;
    impl_->arm(b);
}

void UDPSocket::setRouterHops(int32_t hops)
{
    routerHops_ = hops;
    if (std::shared_ptr<Binding> b = impl_->binding()) {
        if (const int error = applySendOptions(b->fd, routerHops_, sendToSelf_))
            lastError_ = error;
    }
}

void UDPSocket::setSendToSelf(bool on)
{
    sendToSelf_ = on;
    if (std::shared_ptr<Binding> b = impl_->binding()) {
        if (const int error = applySendOptions(b->fd, routerHops_, sendToSelf_))
            lastError_ = error;
    }
}

void UDPSocket::Write(const String& address, const String& data)
{
    uint32_t ip = 0;
    uint16_t port = 0;
    if (!ParseSendAddress(address, ip, port) || data.size() > kMaxPayload)
        return;

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(ip);
    to.sin_port = htons(port);

    if (std::shared_ptr<Binding> b = impl_->binding()) {
        if (const int error = sendDatagram(b->fd, to, data))
            lastError_ = error;
        return;
    }

    // Not bound: send from a one-shot socket on a port the system picks.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        lastError_ = errno;
        return;
    }
    if (const int error = applySendOptions(fd, routerHops_, sendToSelf_))
        lastError_ = error;
    if (const int error = sendDatagram(fd, to, data))
        lastError_ = error;
    if (::close(fd) != 0) {
        // Released anyway on Linux.
    }
}

Ref<Datagram> UDPSocket::Read(const void*)
{
    std::shared_ptr<Binding> b = impl_->binding();
    if (!b)
        return nullptr;
    char* buffer = impl_->buffer.get();
    for (int attempt = 0; attempt < 8; ++attempt) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(b->fd, buffer, kReceiveBufferSize, MSG_DONTWAIT | MSG_TRUNC,
                                     reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return nullptr;
            // An ICMP report came instead of the datagram; take it, try again.
            lastError_ = errno;
            consumeErrors(b->fd);
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        if (!::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text))
            text[0] = '\0';
        Ref<Datagram> datagram = New<Datagram>();
        datagram->set(text, ntohs(from.sin_port), String(buffer, std::min(size_t(n), kReceiveBufferSize)));
        impl_->reads.fetch_add(1);
        return datagram;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------

bool ParseSendAddress(const String& text, uint32_t& ipv4HostOrder, uint16_t& port)
{
    const size_t n = text.size();
    if (n > 21) // "255.255.255.255:65535"
        return false;
    size_t i = 0;
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= n || text[i] != '.')
                return false;
            ++i;
        }
        const size_t begin = i;
        uint32_t octet = 0;
        while (i < n && isDigit(text[i]) && i - begin < 3)
            octet = octet * 10 + uint32_t(text[i++] - '0');
        if (i == begin || octet > 255)
            return false;
        address = address << 8 | octet;
    }
    if (i >= n || text[i] != ':')
        return false;
    ++i;
    const size_t begin = i;
    uint32_t number = 0;
    while (i < n && isDigit(text[i]) && i - begin < 5)
        number = number * 10 + uint32_t(text[i++] - '0');
    if (i == begin || i != n || number < 1 || number > 65535)
        return false;
    ipv4HostOrder = address;
    port = uint16_t(number);
    return true;
}

} // namespace fw

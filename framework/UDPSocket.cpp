#include "UDPSocket.h"

#include "Properties.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

// The socket is a plain POSIX IPv4 UDP socket, not a QUdpSocket: that gives
// exact control over the socket options (address reuse, broadcast, receive
// buffer size, TTL, multicast loop-back) and keeps Qt from buffering or
// reading ahead of the program.
//
// Receiving: a thread of the socket's own waits on the socket and moves what
// arrives, in batches (recvmmsg), into a bounded queue, each payload copied
// into a string of its own size. The system's receive buffer then only has
// to cover the receiving thread's latency, not the UI thread's: painting or a
// slow handler no longer makes it overflow (an ordinary user can't raise it
// past net.core.rmem_max). Past the queue's bounds a datagram is dropped and
// counted (DroppedCount_), as the system drops what its buffer can't hold.
// Once the UI thread has emptied a queue that held much, the thread gives
// the payloads' memory back to the system (the allocator would keep it).
// Connect starts the thread, so that a socket that can't have one fails to
// bind, as when its port is taken: a socket bound without it would never
// raise DataAvailable, while a failed bind shows as port 0 and the next
// Connect tries again. The thread takes datagrams only once the UI thread's
// event loop runs: until then nobody could be told of one, and a program
// that reads the socket itself (a worker thread) finds its datagrams in the
// system's queue.
//
// How DataAvailable is raised: the receiving thread writes to an eventfd
// when the queue goes from empty to non-empty, once, and a QSocketNotifier on
// the UI thread watches it; the eventfd is read back only when the UI thread
// finds the queue empty, so it signals as long as datagrams wait. When it
// fires, the notifier is disabled and a loop raises DataAvailable while a
// datagram waits; once one has been taken, an empty queue is waited on for up
// to 200 us, or until a batch of 32 has come: a stream is taken in one pass
// instead of one pass of the event loop each (whose bookkeeping, and the
// relayout of a list that a handler added to, cost more than logging a
// datagram), without a wake of the UI thread for every few. The loop ends when
// none comes, or after a time budget of 4 ms, waits included, so that Qt can
// paint and handle input in between; the notifier is then enabled again and
// fires again while datagrams remain. A raise whose handlers read nothing
// (or with no handler) ends the loop and leaves the notifier off for 50 ms,
// so that an unread datagram is offered again and again but never makes the
// process spin. Disabling the notifier while handlers run also keeps a
// handler that runs an event loop of its own from being re-entered.
//
// Read takes the queue's oldest datagram; when the queue is empty it takes
// the system's oldest itself, under the same lock as the thread's batches,
// so that datagrams keep their order.

namespace fw {

namespace {

constexpr size_t kSlotSize = 65536; // more than any IPv4 datagram
constexpr int kBatch = 16; // datagrams per recvmmsg: 1 MiB of slots
constexpr int kWantedKernelBuffer = 4 << 20; // the kernel doubles it: 8 MiB
constexpr std::chrono::milliseconds kTimeBudget{4};
constexpr std::chrono::microseconds kStreamGap{200};
constexpr size_t kWakeBatch = 32;
constexpr std::chrono::milliseconds kRetryDelay{50};
constexpr int kMaxErrorsPerWake = 8;
constexpr int kMaxEmptyWakes = 3;

// The queue's bounds cover a stall of the UI thread of about 100 ms at the
// heaviest loads the program is built for, without letting a sender that
// outruns the UI thread for good make memory run away. 200,000 datagrams/s
// of 27 bytes are 20,000 in 100 ms: 65,536 hold a third of a second of them
// in under 10 MB. 10,000/s of 65,507 bytes are 65.5 MB in 100 ms: 96 MiB hold
// 150 ms of them. Each datagram counts its payload plus its bookkeeping.
constexpr size_t kQueueMostDatagrams = 65536;
constexpr size_t kQueueMostBytes = size_t(96) << 20;
constexpr size_t kQueuedOverhead = 128;
// A queue that held this much is followed by giving its memory back to the
// system once it is empty and no datagram has come for a while (see
// giveBackMemory).
constexpr size_t kTrimAfter = size_t(2) << 20;
constexpr std::chrono::milliseconds kQuietBeforeTrim{100};

std::mutex threadStartMutex;

std::function<std::thread(std::function<void()>)>& threadStartForTesting()
{
    static std::function<std::thread(std::function<void()>)> start;
    return start;
}

std::thread newThread(std::function<void()> work)
{
    std::function<std::thread(std::function<void()>)> start;
    {
        std::lock_guard lock(threadStartMutex);
        start = threadStartForTesting();
    }
    if (start)
        return start(std::move(work));
    return std::thread(std::move(work));
}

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

namespace {

// One datagram taken from the system, waiting for Read.
struct Queued {
    String address;
    int32_t port = 0;
    String data;
};

// What a socket's bindings and their receiving threads share with the socket,
// and which outlives both.
struct Shared {
    std::atomic<uint64_t> reads{0};
    std::atomic<uint64_t> wakes{0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<size_t> mostDatagrams{kQueueMostDatagrams};
    std::atomic<size_t> mostBytes{kQueueMostBytes};
};

void signal(int eventDescriptor)
{
    const uint64_t one = 1;
    if (::write(eventDescriptor, &one, sizeof one) < 0) {
        // EAGAIN: the counter is full, so it signals already.
    }
}

void closeDescriptor(int fd)
{
    if (fd >= 0 && ::close(fd) != 0) {
        // On Linux the descriptor is released even when close reports an
        // error (EINTR, EIO): nothing to retry.
    }
}

} // namespace

// One bound descriptor, its queue, its receiving thread and its notifier. A
// Connect makes a new one and a Close retires it, together with the
// datagrams it holds; callbacks that outlive it find it retired.
struct UDPSocket::Binding {
    Binding(int descriptor, int readyEvent, int wakeEvent, std::shared_ptr<Shared> counters)
        : fd(descriptor), ready(readyEvent), wake(wakeEvent), shared(std::move(counters))
    {
    }
    ~Binding() { release(); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

    const int fd;
    const int ready; // eventfd: datagrams wait in the queue
    const int wake; // eventfd: the receiving thread is to end, or to give memory back
    const std::shared_ptr<Shared> shared;

    // Set by Connect before the binding is shared; then UI thread only (or
    // the last owner, once no event loop is left):
    std::thread receiver;
    // UI thread only (or the last owner, once no event loop is left):
    bool retired = false;
    bool released = false;
    QPointer<QSocketNotifier> notifier; // on `ready`

    std::atomic<bool> receiving{false}; // the event loop runs: take datagrams
    std::atomic<bool> stopping{false};

    // Held while datagrams move from the system into the queue, so that they
    // keep their order whoever moves them; guards the batch slots.
    std::mutex receiveMutex;
    std::unique_ptr<char[]> batchSlots;

    std::mutex queueMutex; // guards what follows
    std::deque<Queued> queue;
    size_t queuedBytes = 0;
    bool signalled = false; // `ready` was written and not read back since
    bool uiWaiting = false;
    size_t peakBytes = 0; // since memory was last given back
    bool trimWanted = false;
    std::condition_variable arrived;

    // Starts the receiving thread, idle until startReceiving. Returns 0, or
    // the error number when no thread can be had.
    int startThread()
    {
        try {
            receiver = newThread([this] { receive(); });
        } catch (const std::system_error& e) {
            return e.code().value() != 0 ? e.code().value() : EAGAIN;
        } catch (const std::bad_alloc&) {
            return ENOMEM;
        }
        if (!receiver.joinable())
            return EAGAIN;
        pthread_setname_np(receiver.native_handle(), "udp-receive");
        return 0;
    }

    void startReceiving()
    {
        if (released || receiving)
            return;
        receiving = true;
        signal(wake);
    }

    // Ends the receiving thread, closes the descriptors and drops what waits.
    void release()
    {
        if (released)
            return;
        released = true;
        if (receiver.joinable()) {
            stopping = true;
            signal(wake);
            receiver.join();
        }
        closeDescriptor(fd);
        closeDescriptor(ready);
        closeDescriptor(wake);
        std::deque<Queued> dropped;
        {
            std::lock_guard lock(queueMutex);
            dropped.swap(queue);
            queuedBytes = 0;
        }
    }

    // The receiving thread: waits for datagrams (or its wake event) and moves
    // them into the queue, a batch at a time.
    void receive()
    {
        pollfd woken{wake, POLLIN, 0};
        while (!stopping && !receiving) {
            if (::poll(&woken, 1, -1) > 0) {
                uint64_t count = 0;
                if (::read(wake, &count, sizeof count) < 0) {
                    // EAGAIN: read back already.
                }
            }
        }
        pollfd watch[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        int emptyWakes = 0;
        int timeout = -1;
        auto lastArrival = std::chrono::steady_clock::now();
        while (!stopping) {
            watch[0].revents = watch[1].revents = 0;
            if (::poll(watch, 2, timeout) < 0 && errno != EINTR) {
                pause();
                continue;
            }
            if (stopping)
                break;
            if (watch[1].revents) {
                uint64_t count = 0;
                if (::read(wake, &count, sizeof count) < 0) {
                    // EAGAIN: read back already.
                }
            }
            if (watch[0].revents)
                lastArrival = std::chrono::steady_clock::now();
            timeout = giveBackMemory(lastArrival);
            if (!watch[0].revents)
                continue;
            shared->wakes.fetch_add(1, std::memory_order_relaxed);
            bool took = false;
            int errors = 0;
            int error = 0;
            while (!stopping) {
                const int n = transfer(kBatch, error);
                if (n > 0)
                    took = true;
                if (n >= 0 && n < kBatch)
                    break; // the system's queue is empty
                if (n < 0 && ++errors > kMaxErrorsPerWake)
                    break;
            }
            // Woken wake after wake with nothing to take (an error report
            // that won't go away): wait a while instead of spinning.
            if (took) {
                emptyWakes = 0;
            } else if (++emptyWakes >= kMaxEmptyWakes) {
                emptyWakes = 0;
                consumeErrors(fd);
                pause();
            }
        }
    }

    // Waits the retry delay, or until woken.
    void pause()
    {
        pollfd woken{wake, POLLIN, 0};
        if (::poll(&woken, 1, int(kRetryDelay.count())) < 0) {
            // EINTR: the loop looks again.
        }
    }

    // The payloads are allocated on this thread, from an arena of the
    // allocator's own, which keeps what is freed for later use instead of
    // giving it back to the system: after a burst the queue could leave
    // tens of MB resident for good on a quiet port. So once the UI thread has
    // emptied a queue that held much, the memory is given back when no
    // datagram has come for a while: during a stream the memory is used
    // again at once, and handing it back would only cost page faults (and a
    // pass over the heap that holds up this thread). Returns the poll
    // timeout until a trim put off is due.
    int giveBackMemory(std::chrono::steady_clock::time_point lastArrival)
    {
        {
            std::lock_guard lock(queueMutex);
            if (!trimWanted)
                return -1;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastArrival < kQuietBeforeTrim) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(lastArrival + kQuietBeforeTrim - now);
            return int(std::max<int64_t>(1, left.count()));
        }
        {
            std::lock_guard lock(queueMutex);
            trimWanted = false;
        }
        malloc_trim(0);
        return -1;
    }

    // Moves up to `most` waiting datagrams from the system into the queue, in
    // order, dropping (and counting) those past its bounds. Returns how many
    // were taken, 0 when none waited, or -1 when an error report came instead
    // (taken off the socket; its number in `error`).
    int transfer(int most, int& error)
    {
        std::lock_guard receiving(receiveMutex);
        if (!batchSlots)
            batchSlots.reset(new char[kSlotSize * kBatch]);
        most = std::clamp(most, 1, kBatch);
        mmsghdr messages[kBatch] = {};
        iovec parts[kBatch];
        sockaddr_in from[kBatch];
        for (int i = 0; i < most; ++i) {
            parts[i] = {batchSlots.get() + size_t(i) * kSlotSize, kSlotSize};
            messages[i].msg_hdr.msg_name = &from[i];
            messages[i].msg_hdr.msg_namelen = sizeof from[i];
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        int n = -1;
        do {
            n = ::recvmmsg(fd, messages, unsigned(most), MSG_DONTWAIT, nullptr);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            error = errno;
            consumeErrors(fd);
            return -1;
        }

        Queued taken[kBatch];
        for (int i = 0; i < n; ++i) {
            // Most datagrams of a batch come from one sender: its text once.
            if (i > 0 && from[i].sin_addr.s_addr == from[i - 1].sin_addr.s_addr) {
                taken[i].address = taken[i - 1].address;
            } else {
                char text[INET_ADDRSTRLEN] = {};
                if (::inet_ntop(AF_INET, &from[i].sin_addr, text, sizeof text))
                    taken[i].address = text;
            }
            taken[i].port = ntohs(from[i].sin_port);
            taken[i].data.assign(static_cast<const char*>(parts[i].iov_base),
                                 std::min<size_t>(messages[i].msg_len, kSlotSize));
        }

        const size_t mostDatagrams = shared->mostDatagrams.load(std::memory_order_relaxed);
        const size_t mostBytes = shared->mostBytes.load(std::memory_order_relaxed);
        std::lock_guard lock(queueMutex);
        for (int i = 0; i < n; ++i) {
            const size_t cost = taken[i].data.size() + kQueuedOverhead;
            if (queue.size() >= mostDatagrams || cost > mostBytes - std::min(queuedBytes, mostBytes)) {
                shared->dropped.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            queuedBytes += cost;
            queue.push_back(std::move(taken[i]));
        }
        peakBytes = std::max(peakBytes, queuedBytes);
        if (!queue.empty()) {
            if (!signalled) {
                signalled = true;
                signal(ready);
            }
            if (uiWaiting && queue.size() >= kWakeBatch)
                arrived.notify_one();
        }
        return n;
    }

    // Takes the queue's oldest datagram; false when none waits.
    bool pop(Queued& out)
    {
        std::lock_guard lock(queueMutex);
        if (queue.empty())
            return false;
        out = std::move(queue.front());
        queue.pop_front();
        queuedBytes -= std::min(queuedBytes, out.data.size() + kQueuedOverhead);
        return true;
    }

    // Whether a datagram waits; when `wait` is set and none does, waits up to
    // the stream gap (but not past `end`) for datagrams to come: until a
    // batch of them has, so that a fast stream doesn't wake the UI thread for
    // every few. When none waits, `ready` is read back, under the lock that
    // the thread writes it under, so that a datagram that comes after
    // signals anew.
    bool waiting(bool wait, std::chrono::steady_clock::time_point end)
    {
        std::unique_lock lock(queueMutex);
        if (queue.empty() && wait) {
            const auto left = std::min<std::chrono::steady_clock::duration>(
                kStreamGap, end - std::chrono::steady_clock::now());
            if (left > std::chrono::steady_clock::duration::zero()) {
                uiWaiting = true;
                arrived.wait_for(lock, left, [this] { return queue.size() >= kWakeBatch; });
                uiWaiting = false;
            }
        }
        if (!queue.empty())
            return true;
        if (peakBytes >= kTrimAfter) {
            peakBytes = 0;
            trimWanted = true;
            signal(wake);
        }
        if (signalled) {
            signalled = false;
            uint64_t count = 0;
            if (::read(ready, &count, sizeof count) < 0) {
                // EAGAIN: nothing to read back.
            }
        }
        return false;
    }
};

struct UDPSocket::Impl : std::enable_shared_from_this<UDPSocket::Impl> {
    // Guards `owner` and `current` between the thread that uses the socket
    // and the UI thread, where the notifier runs.
    mutable std::mutex mutex;
    UDPSocket* owner = nullptr;
    std::shared_ptr<Binding> current;

    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    std::shared_ptr<Binding> binding() const
    {
        std::lock_guard lock(mutex);
        return current;
    }

    // Takes the current binding away (the socket counts as unbound at once)
    // and retires it on the UI thread: notifier off, then the receiving
    // thread ended and the descriptors closed, so that no notifier ever
    // watches a closed or reused descriptor.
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
        b.release();
    }

    // Starts watching a new binding, on the UI thread, and lets its receiving
    // thread take datagrams once the event loop runs.
    void arm(const std::shared_ptr<Binding>& b)
    {
        std::weak_ptr<Impl> self = weak_from_this();
        onUiThreadRun([self, b] {
            if (b->retired)
                return;
            auto* n = new QSocketNotifier(qintptr(b->ready), QSocketNotifier::Read);
            b->notifier = n;
            std::weak_ptr<Binding> wb = b;
            QObject::connect(n, &QSocketNotifier::activated, n, [self, wb] { deliver(self, wb); });
            n->setEnabled(true);
            QMetaObject::invokeMethod(
                n,
                [wb] {
                    std::shared_ptr<Binding> started = wb.lock();
                    if (started && !started->retired)
                        started->startReceiving();
                },
                Qt::QueuedConnection);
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
    static void deliver(const std::weak_ptr<Impl>& weakImpl, const std::weak_ptr<Binding>& weakBinding)
    {
        std::shared_ptr<Impl> impl = weakImpl.lock();
        std::shared_ptr<Binding> b = weakBinding.lock();
        if (!impl || !b || b->retired || !b->notifier)
            return;
        impl->shared->wakes.fetch_add(1, std::memory_order_relaxed);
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
        const std::atomic<uint64_t>& reads = impl->shared->reads;

        const auto start = std::chrono::steady_clock::now();
        bool pause = false;
        bool found = false;
        while (b->waiting(found, start + kTimeBudget)) {
            found = true;
            const uint64_t readsBefore = reads.load();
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
            if (reads.load() == readsBefore) {
                // No handler took the datagram: offer it again later.
                pause = true;
                break;
            }
            if (std::chrono::steady_clock::now() - start >= kTimeBudget)
                break;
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
    return impl_->shared->wakes.load();
}

uint64_t UDPSocket::DroppedCount_() const
{
    return impl_->shared->dropped.load();
}

size_t UDPSocket::QueuedCount_() const
{
    std::shared_ptr<Binding> b = impl_->binding();
    if (!b)
        return 0;
    // A batch on its way from the system counts too.
    std::lock_guard receiving(b->receiveMutex);
    std::lock_guard lock(b->queueMutex);
    return b->queue.size();
}

void UDPSocket::setQueueLimits_(size_t datagrams, size_t bytes)
{
    impl_->shared->mostDatagrams = datagrams;
    impl_->shared->mostBytes = bytes;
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
        closeDescriptor(fd);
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

    const int ready = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ready < 0)
        return fail();
    const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        const int error = errno;
        closeDescriptor(ready);
        errno = error;
        return fail();
    }

    auto b = std::make_shared<Binding>(fd, ready, wake, impl_->shared);
    // Without an application there is no event loop, so no events: Read alone
    // takes the datagrams, and no thread is needed.
    const bool raisesEvents = QCoreApplication::instance() != nullptr;
    if (raisesEvents) {
        if (const int error = b->startThread()) {
            lastError_ = error;
            return; // `b` closes the descriptors as it goes
        }
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->current = b;
    }
    boundPort_ = ntohs(bound.sin_port);
    connectFailed_ = false;
    if (raisesEvents)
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
    closeDescriptor(fd);
}

Ref<Datagram> UDPSocket::Read(const void*)
{
    std::shared_ptr<Binding> b = impl_->binding();
    if (!b)
        return nullptr;
    Queued next;
    if (!b->pop(next)) {
        // Nothing queued: take the system's oldest, if one waits. An ICMP
        // report may come instead of it: it is taken, and the read tried again.
        for (int attempt = 0; attempt < 8; ++attempt) {
            int error = 0;
            const int n = b->transfer(1, error);
            if (n >= 0)
                break;
            lastError_ = error;
        }
        if (!b->pop(next))
            return nullptr;
    }
    Ref<Datagram> datagram = New<Datagram>();
    datagram->set(std::move(next.address), next.port, std::move(next.data));
    impl_->shared->reads.fetch_add(1);
    return datagram;
}

// ---------------------------------------------------------------------------

void SetReceivingThreadStartForTesting(std::function<std::thread(std::function<void()>)> start)
{
    std::lock_guard lock(threadStartMutex);
    threadStartForTesting() = std::move(start);
}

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

// Speed and memory of the datagram log: the real window on Qt's offscreen
// platform, shown (so that it paints into its backing store), its event loop
// run for real, fed on loopback by paced sender threads. Prints one table:
// for 100 / 10,000 / 100,000 rows of 27- and 1,400-byte payloads and 100 /
// 1,000 rows of 65,507-byte ones, each with the receive buffer the socket
// gets (8 MiB as root) and with one cut to 425,984 bytes (what an ordinary
// user gets on a stock desktop), the highest paced rate at which nothing is
// lost over 5 s (neither by the system nor by the socket's own queue) and the
// UI thread's CPU time per datagram there, beside what a bare receive loop
// takes in. The chosen sender is always set to the sender, so that every
// datagram runs the marker pass. Then: 65,507-byte datagrams at 20/s, the
// UI thread's share of a core; resident memory at 10,000 rows of 65,507
// bytes, and one second after Clear.
//
// --quick runs every row of the table with short trials, as a smoke test;
// --trial ROWS PAYLOAD RATE SECONDS [cut] runs one trial alone (for a
// profiler: its process id is printed when the trial starts); --alone
// PAYLOAD RATE SECONDS [cut] runs one on the socket alone, without the window.
#include "app/Startup.h"
#include "window/Window1.h"

#include "framework/Delegate.h"
#include "framework/Listbox.h"
#include "framework/MsgBox.h"
#include "framework/PopupMenu.h"
#include "framework/PushButton.h"
#include "framework/Runtime.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWantedKernelBuffer = 4 << 20; // as the socket asks: the kernel doubles it
constexpr int kCutBuffer = 212992; // the kernel doubles it to 425,984
constexpr int kCutBufferGranted = 425984;
constexpr size_t kLargest = 65507;
// A rate passes when nothing is lost and the last datagram is handled within
// this time of its sending; past kGiveUp the benchmark stops waiting.
constexpr double kMostTail = 0.25;
constexpr double kGiveUp = 2.0;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

// CPU time of the calling thread, user and system.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// CPU time of the socket's receiving threads (by their name), from the
// scheduler's statistics, in nanoseconds.
double receivingThreadCpuSeconds()
{
    double seconds = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "udp-receive")
            continue;
        double nanos = 0;
        std::ifstream(task.path() / "schedstat") >> nanos;
        seconds += 1e-9 * nanos;
    }
    return seconds;
}

// The datagrams the kernel dropped on the UDP sockets bound to the port (the
// last column of /proc/net/udp).
long kernelDrops(uint16_t port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // heading
    long drops = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        const size_t colon = local.find(':');
        if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
            continue;
        std::string field, last;
        while (fields >> field)
            last = field;
        drops += std::stol(last);
    }
    return drops;
}

int udpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket");
        std::exit(1);
    }
    return fd;
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binds the socket to a loopback port the system picks, and gives the port.
uint16_t bindLoopback(int fd)
{
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    return ntohs(a.sin_port);
}

// A port that is free now, taken from the system.
uint16_t freePort()
{
    const int fd = udpSocket();
    const uint16_t port = bindLoopback(fd);
    ::close(fd);
    return port;
}

int receiveBuffer(int fd)
{
    int size = 0;
    socklen_t length = sizeof size;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        return -1;
    return size;
}

// Sets the receive buffer as an ordinary user would get it, or as root may
// force it; the size the kernel granted.
int setReceiveBuffer(int fd, bool cut)
{
    const int size = cut ? kCutBuffer : kWantedKernelBuffer;
    if (cut || ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return receiveBuffer(fd);
}

// A payload of exactly `size` bytes: the datagram's number, then filler.
void makePayload(std::string& payload, size_t size, long number)
{
    payload.assign(size, '.');
    char text[32];
    const int n = std::snprintf(text, sizeof text, "datagram %ld ", number);
    std::memcpy(payload.data(), text, std::min(size, size_t(n)));
}

// The most datagrams one sender thread is given per second: past that, the
// load is shared by more threads, each with its own socket.
double perSenderThread(size_t payload)
{
    if (payload >= 16384)
        return 8000;
    if (payload >= 1024)
        return 100000;
    return 200000;
}

// Threads that send datagrams of one size to the port on loopback, `rate` per
// second together on average (each in bursts of what has come due since its
// last wake), until `count` are sent or they are told to stop.
class Senders {
public:
    Senders(uint16_t port, size_t payload, double rate, long count)
    {
        const int threads = std::clamp(int(std::ceil(rate / perSenderThread(payload))), 1, 6);
        for (int t = 0; t < threads; ++t) {
            const long share = count / threads + (t < count % threads ? 1 : 0);
            threads_.emplace_back([=, this] { run(port, payload, rate / threads, share, t, threads); });
        }
    }
    ~Senders()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

    bool finished() const { return finished_ == long(threads_.size()); }
    long sent() const { return sent_; }
    // Seconds from the first send to the last, of the slowest thread.
    double duration() const { return durationMicros_ * 1e-6; }
    int threads() const { return int(threads_.size()); }

private:
    void run(uint16_t port, size_t size, double rate, long count, int index, int threads)
    {
        // Named apart from the UI thread for profilers; woken from sleeps
        // within microseconds, not the default 50.
        pthread_setname_np(pthread_self(), "bench_sender");
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        const int fd = udpSocket();
        const int sendBuffer = 4 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        const sockaddr_in to = loopback(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        std::string payload;
        const auto start = Clock::now();
        long i = 0;
        while (i < count && !stop_) {
            const double elapsed = secondsSince(start);
            const long due = std::min(count, long(elapsed * rate) + 1);
            if (i >= due) {
                // A sleep can end milliseconds late on a busy machine, and
                // what came due meanwhile would leave as one burst: close to
                // the next send, wait on the clock instead.
                const auto next = start + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(double(i) / rate));
                if (next - Clock::now() > std::chrono::microseconds(300))
                    std::this_thread::sleep_until(next - std::chrono::microseconds(200));
                else
                    std::this_thread::yield(); // to the loopback's delivery, when deferred to a thread
                continue;
            }
            for (; i < due && !stop_; ++i) {
                makePayload(payload, size, i * threads + index);
                if (::send(fd, payload.data(), payload.size(), 0) == ssize_t(payload.size()))
                    sent_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        const long micros = long(1e6 * secondsSince(start));
        long longest = durationMicros_;
        while (micros > longest && !durationMicros_.compare_exchange_weak(longest, micros)) { }
        ::close(fd);
        ++finished_;
    }

    std::atomic<bool> stop_{false};
    std::atomic<long> finished_{0};
    std::atomic<long> sent_{0};
    std::atomic<long> durationMicros_{0};
    std::vector<std::thread> threads_;
};

struct Trial {
    int rows = 0;
    size_t payload = 0;
    bool cut = false;
    double rate = 0; // paced rate asked for
    int senderThreads = 0;
    long sent = 0;
    long handled = 0;
    long kernelDrops = 0;
    long queueDrops = 0;
    double sendSeconds = 0;
    double tailSeconds = 0; // from the last send until the last datagram was handled
    long behind = 0; // still queued when the benchmark gave up waiting
    double uiCpu = 0; // seconds
    double receiverCpu = 0; // seconds
    double wall = 0; // seconds
    bool lost() const { return sent == 0 || handled + behind != sent || kernelDrops != 0 || queueDrops != 0; }
    // Kept up: done with the last datagram soon after it was sent, so that
    // the queue didn't just put off a loss to later.
    bool keptUp() const { return behind == 0 && tailSeconds <= kMostTail; }
    bool passed() const { return !lost() && keptUp(); }
    double sentRate() const { return sendSeconds > 0 ? double(sent) / sendSeconds : 0; }
    double uiMicrosPerDatagram() const { return handled ? 1e6 * uiCpu / double(handled) : 0; }
    // Per datagram taken in: the receiving thread takes those the UI thread
    // never gets to as well.
    double receiverMicrosPerDatagram() const
    {
        const long takenIn = sent - kernelDrops;
        return takenIn > 0 ? 1e6 * receiverCpu / double(takenIn) : 0;
    }
};

void print(const Trial& t)
{
    std::printf("    %6d rows %5zu B %s %8.0f/s paced (%8.0f/s sent, %d thread%s): %8ld sent %8ld handled,"
                " UI %7.2f us each, receiver %5.2f us each, UI thread %3.0f%% busy, tail %4.0f ms%s%s\n",
                t.rows, t.payload, t.cut ? "cut" : "big", t.rate, t.sentRate(), t.senderThreads,
                t.senderThreads == 1 ? "" : "s", t.sent, t.handled, t.uiMicrosPerDatagram(),
                t.receiverMicrosPerDatagram(), 100 * t.uiCpu / std::max(t.wall, 1e-9), 1e3 * t.tailSeconds,
                t.lost() ? "  LOST" : "", t.keptUp() ? "" : "  FELL BEHIND");
    if (t.lost())
        std::printf("           lost %ld: the kernel dropped %ld, the socket's queue %ld\n",
                    t.sent - t.handled - t.behind, t.kernelDrops, t.queueDrops);
    if (t.behind > 0)
        std::printf("           %ld still queued after %.0f s: dropped by a rebind\n", t.behind, kGiveUp);
    std::fflush(stdout);
}

// Runs the event loop until `done` holds, checking every 5 ms.
template <class Done>
void runUntil(Done done)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    tick.start();
    loop.exec();
}

void runFor(double seconds)
{
    const auto start = Clock::now();
    runUntil([&] { return secondsSince(start) >= seconds; });
}

// Sends `count` datagrams of `payload` bytes to the socket at `rate` while
// the event loop runs; then lets the loop run until every datagram sent is
// handled (as counted in `handled`), nothing more is handled for 300 ms, or
// the benchmark gives up.
Trial pacedTrial(fw::UDPSocket& socket, uint16_t port, const std::atomic<long>& handled, size_t payload,
                 double rate, long count)
{
    Trial t;
    t.payload = payload;
    t.cut = receiveBuffer(socket.Handle()) == kCutBufferGranted;
    t.rate = rate;
    const long handled0 = handled;
    const long drops0 = kernelDrops(port);
    const uint64_t queueDrops0 = socket.DroppedCount_();
    const auto wall0 = Clock::now();
    const double cpu0 = threadCpuSeconds();
    const double receiver0 = receivingThreadCpuSeconds();
    Clock::time_point sendEnd{}, lastProgress{};
    long lastHandled = -1;
    {
        Senders senders(port, payload, rate, count);
        t.senderThreads = senders.threads();
        runUntil([&] {
            if (!senders.finished())
                return false;
            const auto now = Clock::now();
            if (sendEnd == Clock::time_point{})
                sendEnd = now;
            const long done = handled - handled0;
            if (done != lastHandled) {
                lastHandled = done;
                lastProgress = now;
            }
            return done >= senders.sent() || now - lastProgress > std::chrono::milliseconds(300) ||
                   now - sendEnd > std::chrono::duration<double>(kGiveUp);
        });
        t.sent = senders.sent();
        t.sendSeconds = senders.duration();
    }
    t.uiCpu = threadCpuSeconds() - cpu0;
    t.receiverCpu = receivingThreadCpuSeconds() - receiver0;
    t.wall = secondsSince(wall0);
    t.handled = handled - handled0;
    t.kernelDrops = kernelDrops(port) - drops0;
    t.queueDrops = long(socket.DroppedCount_() - queueDrops0);
    t.tailSeconds = std::max(0.0, std::chrono::duration<double>(lastProgress - sendEnd).count());
    t.behind = long(socket.QueuedCount_());
    return t;
}

// Lets the event loop run until nothing has been handled for `quiet` and the
// socket's queue is empty.
void drainQuiet(const std::atomic<long>& handled, fw::UDPSocket& socket, std::chrono::milliseconds quiet)
{
    long last = -1;
    auto lastProgress = Clock::now();
    runUntil([&] {
        if (handled != last) {
            last = handled;
            lastProgress = Clock::now();
        }
        return Clock::now() - lastProgress > quiet && socket.QueuedCount_() == 0;
    });
}

// The socket alone, on a port of its own, with a handler that reads each
// datagram and lets it go: what the socket keeps up with apart from the log.
class SocketAlone {
public:
    explicit SocketAlone(bool cut) : cut_(cut)
    {
        socket_ = fw::New<fw::UDPSocket>();
        socket_->Constructor();
        port_ = freePort();
        socket_->setPort(port_);
        bind();
        current_ = this;
        fw::RuntimeAddEventHandler(*socket_, "DataAvailable",
                                   fw::RuntimeCreateDelegate(nullptr,
                                                             reinterpret_cast<fw::EntryPoint>(&onEvent),
                                                             "( UDPSocket )", false));
    }
    ~SocketAlone()
    {
        current_ = nullptr;
        socket_.reset();
    }

    Trial run(size_t payload, double rate, long count)
    {
        Trial t = pacedTrial(*socket_, port_, handled_, payload, rate, count);
        if (t.behind > 0)
            bind(); // drops what waits
        return t;
    }

    void drain() { drainQuiet(handled_, *socket_, std::chrono::milliseconds(100)); }

private:
    void bind()
    {
        socket_->Connect();
        if (!socket_->IsConnected()) {
            std::fprintf(stderr, "bench_log: the lone socket did not bind port %u\n", unsigned(port_));
            std::exit(1);
        }
        if (cut_ && setReceiveBuffer(socket_->Handle(), true) != kCutBufferGranted) {
            std::fprintf(stderr, "bench_log: the receive buffer could not be cut\n");
            std::exit(1);
        }
        runFor(0.05); // the receiving thread starts with the event loop
    }

    static void onEvent(fw::Object&)
    {
        if (current_ && current_->socket_->Read())
            ++current_->handled_;
    }

    static inline SocketAlone* current_ = nullptr;
    fw::Ref<fw::UDPSocket> socket_;
    uint16_t port_ = 0;
    bool cut_ = false;
    std::atomic<long> handled_{0};
};

// The program's start-up road up to the open main window, as the program
// tests take it; the benchmark then runs the event loop itself.
class Bench {
public:
    Bench()
    {
        fw::SetMsgBoxResponder([](const fw::String& text) {
            std::fprintf(stderr, "bench_log: message box: %s\n", text.c_str());
        });
        fw::RuntimeInit();
        fw::RuntimePerformInitializers();
        fw::RuntimeSetExceptionHelper_(&orvandel::CallFunctionWithExceptionHandling_);
        orvandel::EarlyStartup_();
        orvandel::LateStartup_();
        window_ = orvandel::accessors::Window1();
        port_ = freePort();
        window_->ComboBox1()->setText(std::to_string(port_));
        if (window_->UDPSock1()->Port() != port_) {
            std::fprintf(stderr, "bench_log: the window did not bind port %u\n", unsigned(port_));
            std::exit(1);
        }
        bigBuffer_ = receiveBuffer(window_->UDPSock1()->Handle());
        // A second handler on the socket, after the window's own, counts the
        // datagrams handled (one read per event).
        current_ = this;
        fw::RuntimeAddEventHandler(*window_->UDPSock1(), "DataAvailable",
                                   fw::RuntimeCreateDelegate(nullptr,
                                                             reinterpret_cast<fw::EntryPoint>(&onEvent),
                                                             "( UDPSocket )", false));

        // Shown and exposed, so that the list paints as it would on a screen.
        QMainWindow* w = window_->widget();
        if (!w->isVisible())
            w->show();
        runUntil([&] { return w->windowHandle() && w->windowHandle()->isExposed(); });
        runFor(0.2);
    }

    ~Bench()
    {
        current_ = nullptr;
        window_.reset();
        fw::RuntimePerformFinalizers();
        fw::RuntimeExit();
    }

    uint16_t port() const { return port_; }
    int bigBuffer() const { return bigBuffer_; }
    int rows() { return window_->Listbox1()->ListCount(); }
    void setLimit(int rows) { window_->TextField3()->setText(std::to_string(rows)); }
    // The chosen sender: the benchmark's own, so that the marker pass runs
    // on every datagram and every row shows the marker; or none.
    void setChosen(bool on) { window_->SelectedIP()->setText(on ? "127.0.0.1" : ""); }
    void clear() { window_->PushButton2()->button()->click(); }
    QWidget* list() { return window_->Listbox1()->widget(); }
    bool visible() { return window_->widget()->isVisible(); }

    // The receive buffer as the socket asked for it, or cut to what an
    // ordinary user gets; exits when the kernel grants something else.
    void setBuffer(bool cut)
    {
        cut_ = cut;
        const int granted = setReceiveBuffer(window_->UDPSock1()->Handle(), cut);
        const int wanted = cut ? kCutBufferGranted : bigBuffer_;
        if (granted != wanted) {
            std::fprintf(stderr, "bench_log: the receive buffer is %d bytes, not %d\n", granted, wanted);
            std::exit(1);
        }
    }

    // Sends `count` datagrams at `rate` while the window's event loop runs;
    // then lets the loop run until every datagram sent is handled, or until
    // nothing more is handled for 300 ms.
    Trial run(size_t payload, double rate, long count)
    {
        Trial t = pacedTrial(*window_->UDPSock1(), port_, handled_, payload, rate, count);
        t.rows = rows();
        if (t.behind > 0)
            rebind();
        return t;
    }

    // Binds the socket anew (through the port field, as a user would), which
    // drops what its queue holds; the receive buffer is set again.
    void rebind()
    {
        window_->ComboBox1()->setText(std::to_string(freePort()));
        window_->ComboBox1()->setText(std::to_string(port_));
        if (window_->UDPSock1()->Port() != port_) {
            std::fprintf(stderr, "bench_log: the window did not bind port %u again\n", unsigned(port_));
            std::exit(1);
        }
        setBuffer(cut_);
    }

    // Sends until `count` more datagrams are handled, never more than
    // `window` ahead of the window's handler (so that nothing overflows,
    // whatever the handler's speed); a datagram lost all the same is made up
    // for after 200 ms without progress.
    void handleMore(long count, size_t payload)
    {
        const long target = handled_ + count;
        const long window = payload >= 16384 ? 64 : 1024;
        std::atomic<bool> done{false};
        std::thread feeder([&] {
            pthread_setname_np(pthread_self(), "bench_feeder");
            const int fd = udpSocket();
            const sockaddr_in to = loopback(port_);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            std::string data;
            long sent = handled_;
            long lastHandled = handled_;
            auto lastProgress = Clock::now();
            while (!done && handled_ < target) {
                const long handled = handled_;
                if (handled != lastHandled) {
                    lastHandled = handled;
                    lastProgress = Clock::now();
                } else if (Clock::now() - lastProgress > std::chrono::milliseconds(200)) {
                    sent = handled; // lost: send again
                    lastProgress = Clock::now();
                }
                if (sent - handled >= window || sent >= target) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    continue;
                }
                makePayload(data, payload, sent);
                if (::send(fd, data.data(), data.size(), 0) == ssize_t(data.size()))
                    ++sent;
            }
            ::close(fd);
        });
        long last = handled_;
        auto lastProgress = Clock::now();
        bool stuck = false;
        runUntil([&] {
            if (handled_ != last) {
                last = handled_;
                lastProgress = Clock::now();
            }
            stuck = Clock::now() - lastProgress > std::chrono::seconds(10);
            return handled_ >= target || stuck;
        });
        done = true;
        feeder.join();
        drain();
        if (stuck) {
            std::fprintf(stderr, "bench_log: nothing was handled for 10 s\n");
            std::exit(1);
        }
    }

    // Lets the event loop run until nothing has been handled for 200 ms, so
    // that no datagram of one phase is counted in the next.
    void drain() { drainQuiet(handled_, *window_->UDPSock1(), std::chrono::milliseconds(200)); }

    // Fills the log up to its limit with rows of the payload's size, without
    // the marker pass (so that 100,000 rows take seconds, not minutes), then
    // chooses the sender, which marks every row once.
    void fill(int rows, size_t payload)
    {
        setChosen(false);
        setLimit(rows);
        handleMore(rows + 10, payload);
        if (this->rows() != rows) {
            std::fprintf(stderr, "bench_log: the log holds %d rows, not %d\n", this->rows(), rows);
            std::exit(1);
        }
        setChosen(true);
        drain();
    }

    long handled() const { return handled_; }
    bool cut() const { return cut_; }

private:
    static void onEvent(fw::Object&)
    {
        if (current_)
            ++current_->handled_;
    }

    static inline Bench* current_ = nullptr;
    fw::Ref<orvandel::Window1> window_;
    uint16_t port_ = 0;
    int bigBuffer_ = 0;
    std::atomic<long> handled_{0};
    bool cut_ = false;
};

struct Search {
    Trial best; // the highest rate that passed (rate 0: none)
    Trial firstLoss; // the lowest rate that lost or fell behind (rate 0: none)
};

// The highest paced rate that passed (nothing lost, kept up): from the starting rung
// up the ladder until a rate loses, or down until one doesn't; then halving
// the gap between the two.
template <class Runner>
Search highestLosslessRate(Runner& bench, size_t payload, const std::vector<double>& ladder, size_t startRung,
                           double seconds, int refinements)
{
    Search result;
    auto trial = [&](double rate) {
        const Trial t = bench.run(payload, rate, long(rate * seconds));
        print(t);
        bench.drain();
        if (t.passed() && rate > result.best.rate)
            result.best = t;
        if (!t.passed() && (result.firstLoss.rate == 0 || rate < result.firstLoss.rate))
            result.firstLoss = t;
        return t.passed();
    };
    size_t rung = std::min(startRung, ladder.size() - 1);
    if (trial(ladder[rung])) {
        while (++rung < ladder.size() && trial(ladder[rung])) { }
    } else {
        while (rung-- > 0 && !trial(ladder[rung])) { }
    }
    for (int i = 0; i < refinements && result.firstLoss.rate > 0 && result.best.rate > 0; ++i) {
        const double step = result.best.rate >= 20000 ? 5000 : result.best.rate >= 2000 ? 500 : 50;
        const double rate = std::round((result.best.rate + result.firstLoss.rate) / 2 / step) * step;
        if (rate <= result.best.rate || rate >= result.firstLoss.rate)
            break;
        trial(rate);
    }
    return result;
}

// What a plain blocking receive loop takes in from sender threads that send
// as fast as they can, on a socket with the window's buffer or the cut one.
double bareReceiveRate(size_t payloadSize, bool cut, double seconds)
{
    const int fd = udpSocket();
    setReceiveBuffer(fd, cut);
    const uint16_t port = bindLoopback(fd);
    timeval timeout{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    const int threads = payloadSize >= 16384 ? 3 : 2;
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
        senders.emplace_back([=] {
            const int out = udpSocket();
            const sockaddr_in to = loopback(port);
            ::connect(out, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            std::string payload;
            makePayload(payload, payloadSize, 0);
            const auto start = Clock::now();
            while (secondsSince(start) < seconds) {
                for (int i = 0; i < 16; ++i)
                    ::send(out, payload.data(), payload.size(), 0);
            }
            ::close(out);
        });
    }
    std::vector<char> buffer(65536);
    long received = 0;
    const auto start = Clock::now();
    auto lastReceive = start;
    while (::recv(fd, buffer.data(), buffer.size(), 0) >= 0) {
        ++received;
        lastReceive = Clock::now();
    }
    for (std::thread& t : senders)
        t.join();
    ::close(fd);
    const double span = std::chrono::duration<double>(lastReceive - start).count();
    return span > 0 ? double(received) / span : 0;
}

struct Config {
    int rows;
    size_t payload;
};

const Config kTable[] = {
    {100, 27},     {10000, 27},    {100000, 27},    {100, 1400},
    {10000, 1400}, {100000, 1400}, {100, kLargest}, {1000, kLargest},
};

std::vector<double> ladderFor(size_t payload, bool quick)
{
    if (payload >= 16384) {
        return quick ? std::vector<double>{1000, 5000, 10000}
                     : std::vector<double>{500, 1000, 2000, 5000, 10000, 15000, 20000, 30000, 40000};
    }
    if (quick)
        return {5000, 50000, 200000};
    return {1000, 2000, 5000, 10000, 20000, 50000, 100000, 150000, 200000, 250000, 300000, 400000};
}

// The rung to start from: about the target, so that few trials are needed
// either way.
size_t startRungFor(size_t payload, bool quick)
{
    if (quick)
        return 1;
    return payload >= 16384 ? 4 : 6;
}

// 65,507-byte datagrams at 20/s, each one a row of its own and a paint of
// the list: the UI thread's CPU as a share of a core, and paints per datagram.
struct PaintLoad {
    double coreShare = 0;
    double paintsPerDatagram = 0;
    long handled = 0;
    long sent = 0;
};

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* list) : list_(list) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    long paints = 0;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && target->isWidgetType()) {
            auto* w = static_cast<QWidget*>(target);
            if (w == list_ || list_->isAncestorOf(w))
                ++paints;
        }
        return false;
    }

private:
    QWidget* list_;
};

PaintLoad slowLargeDatagrams(Bench& bench, double seconds)
{
    bench.fill(100, kLargest);
    PaintCounter counter(bench.list());
    const long handled0 = bench.handled();
    const double cpu0 = threadCpuSeconds();
    const auto start = Clock::now();
    PaintLoad load;
    {
        Senders senders(bench.port(), kLargest, 20, long(20 * seconds));
        runUntil([&] { return senders.finished(); });
        runFor(0.1);
        load.sent = senders.sent();
    }
    load.coreShare = (threadCpuSeconds() - cpu0) / secondsSince(start);
    load.handled = bench.handled() - handled0;
    load.paintsPerDatagram = load.handled ? double(counter.paints) / double(load.handled) : 0;
    return load;
}

struct Memory {
    long start = 0; // KiB
    long full = 0;
    long cleared = 0;
    double payloadBytes = 0;
};

// Resident memory at 10,000 rows of 65,507 bytes, and one second after
// Clear with no datagram arriving, against the program's at start.
Memory memoryAtLargeRows(Bench& bench, int rows)
{
    Memory m;
    m.start = residentKiB();
    bench.fill(rows, kLargest);
    m.full = residentKiB();
    m.payloadBytes = double(rows) * double(kLargest);
    bench.clear();
    if (bench.rows() != 0) {
        std::fprintf(stderr, "bench_log: Clear left %d rows\n", bench.rows());
        std::exit(1);
    }
    runFor(1.0);
    m.cleared = residentKiB();
    return m;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_log [--quick | --trial ROWS PAYLOAD RATE SECONDS [cut] |"
                         " --alone PAYLOAD RATE SECONDS [cut]]\n");
    return 2;
}

std::string withCommas(double value)
{
    std::string digits = std::to_string(long(std::llround(value)));
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(size_t(i), ",");
    return digits;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool quick = args.size() == 1 && args[0] == "--quick";
    const bool single = (args.size() == 5 || (args.size() == 6 && args[5] == "cut")) && args[0] == "--trial";
    const bool lone = (args.size() == 4 || (args.size() == 5 && args[4] == "cut")) && args[0] == "--alone";
    if (!args.empty() && !quick && !single && !lone)
        return usage();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    if (single) {
        const int rows = std::atoi(args[1].c_str());
        const long payload = std::atol(args[2].c_str());
        const double rate = std::atof(args[3].c_str());
        const double seconds = std::atof(args[4].c_str());
        if (rows <= 0 || payload < 0 || payload > long(kLargest) || rate <= 0 || seconds <= 0)
            return usage();
        Bench bench;
        bench.fill(rows, size_t(payload));
        bench.setBuffer(args.size() == 6);
        std::printf("trial running in process %d\n", int(::getpid()));
        std::fflush(stdout);
        print(bench.run(size_t(payload), rate, long(rate * seconds)));
        return 0;
    }

    if (lone) {
        const long payload = std::atol(args[1].c_str());
        const double rate = std::atof(args[2].c_str());
        const double seconds = std::atof(args[3].c_str());
        if (payload < 0 || payload > long(kLargest) || rate <= 0 || seconds <= 0)
            return usage();
        fw::RuntimeInit();
        {
            SocketAlone socket(args.size() == 5);
            std::printf("trial running in process %d\n", int(::getpid()));
            std::fflush(stdout);
            print(socket.run(size_t(payload), rate, long(rate * seconds)));
        }
        fw::RuntimeExit();
        return 0;
    }

    const auto start = Clock::now();
    const double seconds = quick ? 0.5 : 5.0;
    std::printf("bench_log%s: %u cores, trials of %.1f s\n", quick ? " --quick" : "",
                std::thread::hardware_concurrency(), seconds);

    std::printf("Bare receive loop on a plain socket (datagrams/s taken in, senders unpaced):\n");
    struct Bare {
        size_t payload;
        double big, cut;
    };
    std::vector<Bare> bare;
    for (size_t payload : {size_t(27), size_t(1400), kLargest}) {
        bare.push_back({payload, bareReceiveRate(payload, false, quick ? 0.3 : 2.0),
                        bareReceiveRate(payload, true, quick ? 0.3 : 2.0)});
        std::printf("  %5zu B: %9.0f/s with the big buffer, %9.0f/s with the cut one\n", payload,
                    bare.back().big, bare.back().cut);
        std::fflush(stdout);
    }
    auto bareFor = [&](size_t payload, bool cut) {
        for (const Bare& b : bare) {
            if (b.payload == payload)
                return cut ? b.cut : b.big;
        }
        return 0.0;
    };

    Bench bench;
    std::printf("Window %s; the socket's receive buffer: %d bytes (cut: %d)\n",
                bench.visible() ? "shown" : "NOT SHOWN", bench.bigBuffer(), kCutBufferGranted);

    // Memory first, on the fresh window.
    const Memory memory = memoryAtLargeRows(bench, quick ? 1000 : 10000);
    std::printf(
        "Resident memory: %ld KiB at start, %ld KiB at %d rows of %zu B (%.2f x the payload above start),"
        " %ld KiB 1 s after Clear\n",
        memory.start, memory.full, quick ? 1000 : 10000, kLargest,
        1024.0 * double(memory.full - memory.start) / memory.payloadBytes, memory.cleared);
    std::fflush(stdout);

    const PaintLoad paint = slowLargeDatagrams(bench, quick ? 1.0 : 5.0);
    std::printf("%zu B at 20/s, 100 rows, window shown: UI thread %.1f%% of a core, %.2f paints per datagram"
                " (%ld of %ld handled)\n",
                kLargest, 100 * paint.coreShare, paint.paintsPerDatagram, paint.handled, paint.sent);
    std::fflush(stdout);

    std::printf("The socket alone, with a handler that reads each datagram and lets it go:\n");
    struct Alone {
        size_t payload;
        bool cut;
        Search search;
    };
    std::vector<Alone> alone;
    for (size_t payload : {size_t(27), size_t(1400), kLargest}) {
        for (bool cut : {false, true}) {
            SocketAlone socket(cut);
            alone.push_back({payload, cut,
                             highestLosslessRate(socket, payload, ladderFor(payload, quick),
                                                 startRungFor(payload, quick) + (quick ? 0 : 2), seconds,
                                                 quick ? 0 : 1)});
        }
    }
    auto aloneFor = [&](size_t payload, bool cut) {
        for (const Alone& a : alone) {
            if (a.payload == payload && a.cut == cut)
                return a.search.best.rate;
        }
        return 0.0;
    };

    struct Row {
        Config config;
        bool cut;
        Search search;
    };
    std::vector<Row> table;
    for (const Config& c : kTable) {
        std::printf("%d rows of %zu B:\n", c.rows, c.payload);
        std::fflush(stdout);
        bench.setBuffer(false);
        const auto filling = Clock::now();
        bench.fill(c.rows, c.payload);
        std::printf("    (filled in %.1f s)\n", secondsSince(filling));
        for (bool cut : {false, true}) {
            bench.setBuffer(cut);
            table.push_back({c, cut,
                             highestLosslessRate(bench, c.payload, ladderFor(c.payload, quick),
                                                 startRungFor(c.payload, quick), seconds, quick ? 0 : 2)});
        }
    }
    bench.setBuffer(false);

    std::printf("\nSummary (%u cores, %.0f s; none lost over %.1f s, neither by the system nor by the"
                " socket's queue, and the last handled within %.0f ms of its sending; chosen sender set)\n\n",
                std::thread::hardware_concurrency(), secondsSince(start), seconds, 1e3 * kMostTail);
    std::printf("| rows | payload | receive buffer | highest rate, none lost | sent at | UI CPU per datagram"
                " | receiving thread CPU per datagram | first rate that lost (kernel / queue drops) |"
                " socket alone | bare receive loop |\n");
    std::printf("|---:|---:|---|---:|---:|---:|---:|---|---:|---:|\n");
    for (const Row& r : table) {
        const Trial& b = r.search.best;
        const Trial& l = r.search.firstLoss;
        std::string best = b.rate > 0 ? withCommas(b.rate) + "/s" : "none passed";
        std::string sentAt = b.rate > 0 ? withCommas(b.sentRate()) + "/s" : "";
        char ui[32] = "", rx[32] = "", loss[96] = "none up to the top rung";
        if (b.rate > 0) {
            std::snprintf(ui, sizeof ui, "%.2f us", b.uiMicrosPerDatagram());
            std::snprintf(rx, sizeof rx, "%.2f us", b.receiverMicrosPerDatagram());
        }
        if (l.rate > 0)
            std::snprintf(loss, sizeof loss, "%s/s (%ld / %ld)%s", withCommas(l.rate).c_str(), l.kernelDrops,
                          l.queueDrops, l.keptUp() ? "" : ", fell behind");
        const double lone = aloneFor(r.config.payload, r.cut);
        std::printf("| %s | %s B | %s | %s | %s | %s | %s | %s | %s | %s/s |\n",
                    withCommas(r.config.rows).c_str(), withCommas(double(r.config.payload)).c_str(),
                    r.cut ? "cut, 425,984 B" : ("big, " + withCommas(bench.bigBuffer()) + " B").c_str(),
                    best.c_str(), sentAt.c_str(), ui, rx, loss,
                    lone > 0 ? (withCommas(lone) + "/s").c_str() : "none passed",
                    withCommas(bareFor(r.config.payload, r.cut)).c_str());
    }
    std::printf("\n| measure | result | target |\n|---|---|---|\n");
    std::printf("| %s B at 20/s, one paint each, window shown | %.1f%% of a core (%.2f paints per datagram) |"
                " under 5%% |\n",
                withCommas(kLargest).c_str(), 100 * paint.coreShare, paint.paintsPerDatagram);
    std::printf(
        "| resident memory at %s rows of %s B, above start | %.0f MiB for %.0f MiB of payload (%.2f x) |"
        " at most 1.2 x |\n",
        withCommas(quick ? 1000 : 10000).c_str(), withCommas(kLargest).c_str(),
        double(memory.full - memory.start) / 1024, memory.payloadBytes / 1048576,
        1024.0 * double(memory.full - memory.start) / memory.payloadBytes);
    std::printf("| resident memory 1 s after Clear, against start | %.1f MiB against %.1f MiB (%+.0f%%) |"
                " within 10%% |\n",
                double(memory.cleared) / 1024, double(memory.start) / 1024,
                100.0 * double(memory.cleared - memory.start) / double(memory.start));
    return 0;
}

// Speed and memory of the datagram log: the real window on Qt's offscreen
// platform, its event loop run for real, fed on loopback by a paced sender
// thread. Reports, in one run:
//   - what a bare receive loop on a plain socket takes in (the yardstick);
//   - resident memory after 100,000 and 1,000,000 datagrams at 100 rows;
//   - the highest paced rate logged with nothing lost over 5 s, at 100 and at
//     1,000 rows, with the chosen sender set so that the highlight pass runs
//     on every datagram, and the UI thread's CPU time per datagram at each
//     rate tried.
// --quick runs a few seconds of the same for a smoke test; --trial ROWS RATE
// SECONDS runs one trial alone (for a profiler).
#include "app/Startup.h"
#include "window/Window1.h"

#include "framework/Listbox.h"
#include "framework/MsgBox.h"
#include "framework/PopupMenu.h"
#include "framework/Runtime.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

// The datagrams the kernel dropped on the UDP socket bound to the port (the
// last column of /proc/net/udp), as a check on the count of lost ones.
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

// A thread that sends numbered datagrams to the port on loopback, `rate` per
// second on average (in bursts of what has come due since its last wake),
// until it has sent `count` or is told to stop.
class Sender {
public:
    Sender(uint16_t port, double rate, long count) : thread_([=, this] { run(port, rate, count); }) { }
    ~Sender()
    {
        stop_ = true;
        thread_.join();
    }

    void stop() { stop_ = true; }
    bool finished() const { return finished_; }
    long sent() const { return sent_; }
    // Seconds from the first send to the last.
    double duration() const { return duration_; }

private:
    void run(uint16_t port, double rate, long count)
    {
        // Named apart from the UI thread for profilers; woken from sleeps
        // within microseconds, not the default 50.
        pthread_setname_np(pthread_self(), "bench_sender");
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        const int fd = udpSocket();
        const sockaddr_in to = loopback(port);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        char payload[64];
        const auto start = Clock::now();
        long i = 0;
        while (i < count && !stop_) {
            const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const long due = std::min(count, long(elapsed * rate) + 1);
            if (i >= due) {
                std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                          std::chrono::duration<double>(double(i) / rate)));
                continue;
            }
            for (; i < due && !stop_; ++i) {
                const int n = std::snprintf(payload, sizeof payload, "datagram %ld of the benchmark", i);
                if (::send(fd, payload, size_t(n), 0) == n)
                    sent_.fetch_add(1, std::memory_order_relaxed);
            }
        }
        duration_ = secondsSince(start);
        ::close(fd);
        finished_ = true;
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<long> sent_{0};
    std::atomic<double> duration_{0};
    std::thread thread_;
};

struct Trial {
    int rows = 0;
    double rate = 0; // paced rate asked for
    long sent = 0;
    long logged = 0;
    long kernelDrops = 0;
    double sendSeconds = 0;
    double tailSeconds = 0; // from the last send until the last row was logged
    double cpuPerDatagramMicros = 0;
    double uiBusy = 0; // UI thread CPU over wall time, while sending and draining
    bool lossless() const { return sent > 0 && logged == sent; }
};

void print(const Trial& t)
{
    std::printf("  %4d rows %8.0f/s paced (%7.0f/s sent): %8ld sent %8ld logged, %7.2f us CPU each,"
                " UI thread %3.0f%% busy, tail %4.0f ms%s\n",
                t.rows, t.rate, t.sendSeconds > 0 ? double(t.sent) / t.sendSeconds : 0.0, t.sent, t.logged,
                t.cpuPerDatagramMicros, 100 * t.uiBusy, 1e3 * t.tailSeconds, t.lossless() ? "" : "  LOST");
    if (!t.lossless() && t.kernelDrops > 0)
        std::printf("        (the kernel dropped %ld for a full receive buffer)\n", t.kernelDrops);
    std::fflush(stdout);
}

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
        // The benchmark's sender is the chosen one: every datagram runs the
        // highlight pass, and every row shows the marker.
        window_->SelectedIP()->setText("127.0.0.1");
        // A logged datagram is a row inserted in the log.
        QObject::connect(window_->Listbox1()->model(), &QAbstractItemModel::rowsInserted, &context_,
                         [this] { ++logged_; });
    }

    ~Bench()
    {
        window_.reset();
        fw::RuntimePerformFinalizers();
        fw::RuntimeExit();
    }

    void setLimit(int rows) { window_->TextField3()->setText(std::to_string(rows)); }
    int rows() { return window_->Listbox1()->ListCount(); }

    // Sends `count` datagrams at `rate` while the window's event loop runs;
    // then lets the loop run until every datagram sent is logged, or until
    // nothing more is logged for 300 ms.
    Trial run(int rows, double rate, long count)
    {
        Trial t;
        t.rows = rows;
        t.rate = rate;
        const long logged0 = logged_;
        const long drops0 = kernelDrops(port_);
        const auto wall0 = Clock::now();
        const double cpu0 = threadCpuSeconds();
        Clock::time_point sendEnd{}, lastProgress{};
        long lastLogged = -1;
        {
            Sender sender(port_, rate, count);
            QEventLoop loop;
            QTimer tick;
            tick.setInterval(5);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                if (!sender.finished())
                    return;
                const auto now = Clock::now();
                if (sendEnd == Clock::time_point{})
                    sendEnd = now;
                const long logged = logged_ - logged0;
                if (logged != lastLogged) {
                    lastLogged = logged;
                    lastProgress = now;
                }
                if (logged >= sender.sent() || now - lastProgress > std::chrono::milliseconds(300))
                    loop.quit();
            });
            tick.start();
            loop.exec();
            t.sent = sender.sent();
            t.sendSeconds = sender.duration();
        }
        const double cpu = threadCpuSeconds() - cpu0;
        t.logged = logged_ - logged0;
        t.kernelDrops = kernelDrops(port_) - drops0;
        t.tailSeconds = std::chrono::duration<double>(lastProgress - sendEnd).count();
        t.cpuPerDatagramMicros = t.logged ? 1e6 * cpu / double(t.logged) : 0;
        t.uiBusy = cpu / secondsSince(wall0);
        return t;
    }

    // Sends at `rate` until `count` more datagrams are logged (losses are
    // made up for), letting the window's event loop run.
    void logMore(long count, double rate)
    {
        const long target = logged_ + count;
        bool stuck = false;
        {
            Sender sender(port_, rate, std::numeric_limits<long>::max());
            QEventLoop loop;
            QTimer tick;
            tick.setInterval(5);
            long last = logged_;
            auto lastProgress = Clock::now();
            QObject::connect(&tick, &QTimer::timeout, [&] {
                if (logged_ != last) {
                    last = logged_;
                    lastProgress = Clock::now();
                }
                stuck = Clock::now() - lastProgress > std::chrono::seconds(2);
                if (logged_ >= target || stuck)
                    loop.quit();
            });
            tick.start();
            loop.exec();
        }
        drain();
        if (stuck) {
            std::fprintf(stderr, "bench_log: nothing was logged for 2 s\n");
            std::exit(1);
        }
    }

    // Lets the event loop run until nothing has been logged for 200 ms, so
    // that no datagram of one phase is counted in the next.
    void drain()
    {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(200);
        long last = logged_;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (logged_ == last)
                loop.quit();
            last = logged_;
        });
        tick.start();
        loop.exec();
    }

    // Fills the log up to its limit.
    void fill(int rows)
    {
        setLimit(rows);
        logMore(rows + 10, 20000);
        if (this->rows() != rows) {
            std::fprintf(stderr, "bench_log: the log holds %d rows, not %d\n", this->rows(), rows);
            std::exit(1);
        }
    }

    // The highlight pass alone, run directly on the full log: its cost per
    // row, the best of ten batches (the machine may be busy with other work).
    double highlightNanosPerRow(int passes)
    {
        const int count = rows();
        double best = 0;
        for (int batch = 0; batch < 10; ++batch) {
            const auto start = Clock::now();
            for (int i = 0; i < passes; ++i)
                window_->HighlightPass();
            const double nanos = 1e9 * secondsSince(start) / (double(passes) * count);
            best = batch == 0 ? nanos : std::min(best, nanos);
        }
        return best;
    }

private:
    fw::Ref<orvandel::Window1> window_;
    uint16_t port_ = 0;
    long logged_ = 0;
    QObject context_;
};

struct Search {
    Trial best; // the highest lossless rate (rate 0: none)
    Trial atTarget; // the trial at the target rate (rate 0: not run)
};

// The highest paced rate at which every datagram was logged: up the ladder
// until one is lost, then halving the gap to the first rate that lost some.
Search highestLosslessRate(Bench& bench, int rows, const std::vector<double>& ladder, double target,
                           double seconds, int refinements)
{
    bench.fill(rows);
    Search result;
    auto trial = [&](double rate) {
        const Trial t = bench.run(rows, rate, long(rate * seconds));
        print(t);
        if (rate == target)
            result.atTarget = t;
        if (t.lossless() && rate > result.best.rate)
            result.best = t;
        return t.lossless();
    };
    double failedRate = 0;
    for (double rate : ladder) {
        if (!trial(rate)) {
            failedRate = rate;
            break;
        }
    }
    for (int i = 0; i < refinements && failedRate > 0; ++i) {
        const double rate = std::round((result.best.rate + failedRate) / 2 / 1000) * 1000;
        if (rate <= result.best.rate || rate >= failedRate)
            break;
        if (!trial(rate))
            failedRate = rate;
    }
    return result;
}

struct BareLoop {
    double received = 0; // per second
    double sent = 0; // per second
};

// What a plain blocking receive loop takes in on this machine from a sender
// thread that sends as fast as it can, with the window's receive buffer size.
BareLoop bareReceiveRate(double seconds)
{
    const int fd = udpSocket();
    const int buffer = 4 << 20;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    const uint16_t port = bindLoopback(fd);
    timeval timeout{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    std::atomic<long> sent{0};
    std::atomic<double> sendSeconds{0};
    std::thread sender([&, port] {
        const int out = udpSocket();
        const sockaddr_in to = loopback(port);
        ::connect(out, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        const char payload[] = "datagram 123456 of the benchmark";
        const auto start = Clock::now();
        while (secondsSince(start) < seconds) {
            for (int i = 0; i < 64; ++i) {
                if (::send(out, payload, sizeof payload - 1, 0) > 0)
                    sent.fetch_add(1, std::memory_order_relaxed);
            }
        }
        sendSeconds = secondsSince(start);
        ::close(out);
    });
    char buf[65536];
    sockaddr_in from{};
    long received = 0;
    const auto start = Clock::now();
    auto lastReceive = start;
    for (;;) {
        socklen_t fromLength = sizeof from;
        if (::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLength) < 0)
            break;
        ++received;
        lastReceive = Clock::now();
    }
    sender.join();
    ::close(fd);
    return {double(received) / std::chrono::duration<double>(lastReceive - start).count(),
            double(sent) / sendSeconds};
}

int usage()
{
    std::fprintf(stderr, "usage: bench_log [--quick | --trial ROWS RATE SECONDS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool quick = args.size() == 1 && args[0] == "--quick";
    const bool single = args.size() == 4 && args[0] == "--trial";
    if (!args.empty() && !quick && !single)
        return usage();

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    if (single) {
        const int rows = std::atoi(args[1].c_str());
        const double rate = std::atof(args[2].c_str());
        const double seconds = std::atof(args[3].c_str());
        if (rows <= 0 || rate <= 0 || seconds <= 0)
            return usage();
        Bench bench;
        bench.fill(rows);
        print(bench.run(rows, rate, long(rate * seconds)));
        std::printf("Highlight pass alone: %.1f ns per row\n",
                    bench.highlightNanosPerRow(std::max(1, 500000 / rows)));
        return 0;
    }

    const auto start = Clock::now();
    std::printf("bench_log%s: %u cores\n", quick ? " --quick" : "", std::thread::hardware_concurrency());

    const BareLoop bare = bareReceiveRate(quick ? 0.5 : 3.0);
    std::printf("Bare receive loop on a plain socket: %.0f datagrams/s received (%.0f/s sent)\n",
                bare.received, bare.sent);
    std::fflush(stdout);

    Bench bench;

    // Memory first, on the fresh window.
    const long first = quick ? 10000 : 100000;
    const long total = quick ? 50000 : 1000000;
    bench.setLimit(100);
    bench.logMore(first, 50000);
    const long rss1 = residentKiB();
    bench.logMore(total - first, 50000);
    const long rss2 = residentKiB();
    std::printf("Resident memory at 100 rows: %ld KiB after %ld datagrams, %ld KiB after %ld: %+ld KiB\n",
                rss1, first, rss2, total, rss2 - rss1);
    std::fflush(stdout);

    const double seconds = quick ? 1.0 : 5.0;
    std::printf("Paced rates over %.0f s, chosen sender set (highlight pass on every datagram):\n", seconds);
    const std::vector<double> ladder = quick ? std::vector<double>{10000, 50000}
                                             : std::vector<double>{10000,  20000,  30000,  50000,  75000,
                                                                   100000, 150000, 200000, 300000, 400000};
    const Search at100 = highestLosslessRate(bench, 100, ladder, 50000, seconds, quick ? 0 : 2);
    const Search at1000 = highestLosslessRate(bench, 1000, ladder, 10000, seconds, quick ? 0 : 2);

    const double perRow = bench.highlightNanosPerRow(quick ? 20 : 200);
    std::printf("Highlight pass alone, run on the full log of 1,000 rows: %.1f ns per row\n", perRow);

    std::printf("\nSummary (%u cores, %.0f s)\n\n", std::thread::hardware_concurrency(), secondsSince(start));
    std::printf("| Measure | Result | Target |\n|---|---|---|\n");
    std::printf("| Bare receive loop on a plain socket (yardstick) | %.0f datagrams/s | |\n", bare.received);
    auto rateRows = [&](int rows, const Search& s, double target) {
        if (s.best.rate > 0)
            std::printf("| %d rows: highest paced rate with none lost over %.0f s | %.0f/s (%.1f us CPU per "
                        "datagram) "
                        "| %.0f/s |\n",
                        rows, seconds, s.best.rate, s.best.cpuPerDatagramMicros, target);
        else
            std::printf("| %d rows: highest paced rate with none lost over %.0f s | none of the rates tried "
                        "| %.0f/s |\n",
                        rows, seconds, target);
        if (s.atTarget.rate > 0)
            std::printf("| %d rows: UI thread CPU per datagram at %.0f/s | %.1f us%s | |\n", rows, target,
                        s.atTarget.cpuPerDatagramMicros, s.atTarget.lossless() ? "" : " (some lost)");
    };
    rateRows(100, at100, 50000);
    rateRows(1000, at1000, 10000);
    std::printf("| Highlight pass alone, per row | %.0f ns | |\n", perRow);
    std::printf("| Resident memory at 100 rows after %ld / %ld datagrams | %.1f / %.1f MiB (%+ld KiB) "
                "| growth under 2 MB |\n",
                first, total, rss1 / 1024.0, rss2 / 1024.0, rss2 - rss1);
    return 0;
}

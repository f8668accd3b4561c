// Throughput and memory of the datagram log, driven on loopback by a sender
// thread against the real window on Qt's offscreen platform.
#include "app/App.h"
#include "app/Startup.h"
#include "window/Window1.h"

#include "framework/Listbox.h"
#include "framework/PopupMenu.h"
#include "framework/MsgBox.h"
#include "framework/Runtime.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"
#include "framework/Window.h"

#include <QApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

int udpSocket()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

uint16_t freePort()
{
    const int fd = udpSocket();
    sockaddr_in a = loopback(0);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Sends `count` datagrams to the port at `rate` per second (0: as fast as it can).
void sendPaced(uint16_t port, long count, double rate, std::atomic<long>& sent)
{
    const int fd = udpSocket();
    const sockaddr_in to = loopback(port);
    const auto start = Clock::now();
    char payload[64];
    for (long i = 0; i < count; ++i) {
        if (rate > 0) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(i) / rate));
            while (Clock::now() < due)
                std::this_thread::yield();
        }
        const int n = std::snprintf(payload, sizeof payload, "datagram %ld of the benchmark", i);
        if (::sendto(fd, payload, size_t(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == n)
            sent.fetch_add(1, std::memory_order_relaxed);
    }
    ::close(fd);
}

long handled = 0;
void countEvent(fw::Object&)
{
    ++handled;
}

struct Trial {
    double rate;
    long sent;
    long handled;
    double cpuPerDatagramMicros;
    bool lossless() const { return handled == sent; }
};

class Bench {
public:
    Bench()
    {
        fw::SetMsgBoxResponder([](const fw::String&) {});
        fw::RuntimeInit();
        fw::RuntimePerformInitializers();
        fw::RuntimeSetExceptionHelper_(&orvandel::CallFunctionWithExceptionHandling_);
        orvandel::EarlyStartup_();
        orvandel::LateStartup_();
        window_ = orvandel::accessors::Window1();
        port_ = freePort();
        window_->ComboBox1()->setText(std::to_string(port_));
        // The chosen sender is the benchmark's: every datagram runs the highlight pass.
        window_->SelectedIP()->setText("127.0.0.1");
        fw::RuntimeAddEventHandler(*window_->UDPSock1(), "DataAvailable",
                                   fw::RuntimeCreateDelegate(nullptr, reinterpret_cast<fw::EntryPoint>(&countEvent),
                                                             "( UDPSocket )", false));
    }

    ~Bench()
    {
        window_.reset();
        fw::RuntimePerformFinalizers();
        fw::RuntimeExit();
    }

    void setLimit(int rows) { window_->TextField3()->setText(std::to_string(rows)); }

    // Runs the event loop while the sender sends; waits for the tail to drain.
    Trial run(long count, double rate)
    {
        handled = 0;
        std::atomic<long> sent{0};
        const double cpu0 = threadCpuSeconds();
        std::thread sender(sendPaced, port_, count, rate, std::ref(sent));
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            sender.join();
            done = true;
        });
        while (!done)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        watcher.join();
        // Drain: stop once nothing more arrives for 300 ms.
        QElapsedTimer quiet;
        quiet.start();
        long last = handled;
        while (quiet.elapsed() < 300) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (handled != last) {
                last = handled;
                quiet.restart();
            }
        }
        const double cpu = threadCpuSeconds() - cpu0;
        return {rate, sent.load(), handled, handled ? 1e6 * cpu / double(handled) : 0};
    }

    long rows() { return window_->Listbox1()->ListCount(); }

private:
    fw::Ref<orvandel::Window1> window_;
    uint16_t port_ = 0;
};

// The highest paced rate over 5 s at which every datagram was logged.
Trial highestLosslessRate(Bench& bench, int rows, const std::vector<double>& rates, double seconds)
{
    bench.setLimit(rows);
    bench.run(long(rows) * 2, 0); // fill the log first
    Trial best{0, 0, 0, 0};
    for (double rate : rates) {
        const Trial t = bench.run(long(rate * seconds), rate);
        std::printf("  %4d rows, %8.0f/s paced: %ld sent, %ld logged, %.2f us CPU each%s\n", rows, rate, t.sent,
                    t.handled, t.cpuPerDatagramMicros, t.lossless() ? "" : "  (lost some)");
        std::fflush(stdout);
        if (!t.lossless())
            break;
        best = t;
    }
    return best;
}

// What a plain blocking receive loop takes in on this machine, as a yardstick.
double bareReceiveRate(double seconds)
{
    const int fd = udpSocket();
    const int buffer = 8 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const uint16_t port = ntohs(a.sin_port);
    timeval tv{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    std::atomic<long> sent{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        const int out = udpSocket();
        const sockaddr_in to = loopback(port);
        const char payload[] = "datagram of the benchmark";
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end && !stop)
            if (::sendto(out, payload, sizeof payload - 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
                sent.fetch_add(1, std::memory_order_relaxed);
        ::close(out);
    });
    char buf[65536];
    long received = 0;
    const auto start = Clock::now();
    auto lastReceive = start;
    while (::recv(fd, buf, sizeof buf, 0) >= 0) {
        ++received;
        lastReceive = Clock::now();
    }
    stop = true;
    sender.join();
    ::close(fd);
    return double(received) / std::chrono::duration<double>(lastReceive - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::printf("Bare receive loop on a plain socket: %.0f datagrams/s\n", bareReceiveRate(quick ? 0.5 : 2.0));
    std::fflush(stdout);

    Bench bench;
    const double seconds = quick ? 1.0 : 5.0;
    const std::vector<double> rates = quick ? std::vector<double>{10000, 50000}
                                            : std::vector<double>{10000, 25000, 50000, 75000, 100000, 150000, 200000};
    std::printf("Highest paced rate with nothing lost over %.0f s, chosen sender set:\n", seconds);
    const Trial at100 = highestLosslessRate(bench, 100, rates, seconds);
    const Trial at1000 = highestLosslessRate(bench, 1000, rates, seconds);

    bench.setLimit(100);
    const long first = quick ? 20000 : 100000;
    const long total = quick ? 100000 : 1000000;
    bench.run(first, 50000);
    const long rss1 = residentKiB();
    bench.run(total - first, 50000);
    const long rss2 = residentKiB();

    std::printf("\nSummary\n");
    std::printf("  100 rows:  %.0f datagrams/s, %.2f us CPU per datagram\n", at100.rate, at100.cpuPerDatagramMicros);
    std::printf("  1000 rows: %.0f datagrams/s, %.2f us CPU per datagram\n", at1000.rate, at1000.cpuPerDatagramMicros);
    std::printf("  resident memory at 100 rows: %ld KiB after %ld datagrams, %ld KiB after %ld (growth %ld KiB)\n",
                rss1, first, rss2, total, rss2 - rss1);
    std::printf("  log rows at the end: %ld\n", bench.rows());
    return 0;
}

/*
 * Gathers what a flood test measures outside the window, and drives the flood itself. The counter
 * functions parse Linux /proc tables on each call and keep no state. Sender sends from its own
 * thread and publishes its count and completion through atomics. Ticker and Pump run on the UI
 * thread: Pump blocks waiting for events, so a live Ticker's 10 ms timer is what lets it recheck
 * its deadline.
 */
#include "FloodSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace flood {

SocketCounters CountersOf(int descriptor)
{
    SocketCounters counters;
    struct stat info { };
    // The socket's inode links the descriptor to its row in /proc/net/udp; a negative or
    // unreadable descriptor gives found false.
    if (descriptor < 0 || ::fstat(descriptor, &info) != 0)
        return counters;
    // sl local rem st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ref pointer drops
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string sl, local, remote, state, queues, timer, retransmits, uid, timeout, pointer;
        unsigned long inode = 0, references = 0;
        uint64_t drops = 0;
        fields >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode >> references >> pointer >> drops;
        if (!fields || inode != info.st_ino)
            continue;
        counters.found = true;
        // The queues field is tx:rx in hexadecimal, and the part after the colon is the receive
        // queue, so 00000000:00000A00 gives 2560 bytes.
        counters.queuedBytes = std::stoull(queues.substr(queues.find(':') + 1), nullptr, 16);
        counters.drops = drops;
        return counters;
    }
    return counters;
}

uint64_t BacklogDrops()
{
    // One line per CPU; the second hexadecimal field counts the drops.
    std::ifstream table("/proc/net/softnet_stat");
    std::string processed, dropped;
    uint64_t total = 0;
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        if (fields >> processed >> dropped)
            total += std::stoull(dropped, nullptr, 16);
    }
    return total;
}

long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    // statm counts pages: with 4096-byte pages, 300 resident pages give 1200 KiB.
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

Sender::Sender(quint16 port, int count, std::chrono::seconds deadline)
{
    thread_ = std::thread([this, port, count, deadline] {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (int i = 0; i < count && std::chrono::steady_clock::now() < end; ++i) {
            if (peer_.sendTo(port, "flood " + std::to_string(i)))
                ++sent_;
        }
        // Set after the loop, so sent() no longer changes once done() is true.
        done_ = true;
    });
}

Sender::~Sender()
{
    // Joining here keeps the thread from outliving peer_ and the this it captured.
    join();
}

void Sender::join()
{
    if (thread_.joinable())
        thread_.join();
}

Ticker::Ticker(const int& handled) : handled_(handled), lastHandled_(handled)
{
    clock_.start();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        const qint64 now = clock_.elapsed();
        worstGapMs_ = std::max(worstGapMs_, now - lastMs_);
        lastMs_ = now;
        worstHandled_ = std::max(worstHandled_, handled_ - lastHandled_);
        lastHandled_ = handled_;
    });
    timer_.start();
}

bool Pump(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadline.count())
            return false;
        // Blocks until some event comes; the Ticker's timer wakes it, so the deadline gets
        // checked.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace flood

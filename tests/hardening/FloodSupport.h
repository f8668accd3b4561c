#pragma once

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace flood {

// What the system knows of one UDP socket of this process (by its
// descriptor): bytes waiting in its receive queue and the datagrams it
// dropped because that queue was full.
struct SocketCounters {
    bool found = false;
    uint64_t queuedBytes = 0;
    uint64_t drops = 0;
};
SocketCounters CountersOf(int descriptor);

// Datagrams the system dropped on their way in before any socket saw them
// (all CPUs, all sockets): a flood can overrun the loopback backlog.
uint64_t BacklogDrops();

// The process's resident memory, in KiB.
long ResidentKiB();

// Sends `count` datagrams to 127.0.0.1:`port` from a thread of its own, as
// fast as the system takes them, within `deadline`.
class Sender {
public:
    Sender(quint16 port, int count, std::chrono::seconds deadline = std::chrono::seconds(60));
    ~Sender();
    bool done() const { return done_; }
    // The datagrams the system accepted; final once done().
    int sent() const { return sent_; }
    void join();

private:
    testing_support::UdpPeer peer_;
    std::atomic<int> sent_{0};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A timer on the UI thread that ticks every 10 ms and keeps the worst gap
// between two ticks: how late the UI thread gets to its events. It also
// wakes Pump at least that often.
class Ticker {
public:
    // `handled` counts the datagrams the window has handled.
    explicit Ticker(const int& handled);
    std::chrono::milliseconds worstGap() const { return std::chrono::milliseconds(worstGapMs_); }
    // The most datagrams handled between two ticks: unlike the gap in time,
    // it doesn't grow when other programs take the processor.
    int worstHandledBetweenTicks() const { return worstHandled_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    const int& handled_;
    int lastHandled_ = 0;
    int worstHandled_ = 0;
    qint64 lastMs_ = 0;
    qint64 worstGapMs_ = 0;
};

// Runs the UI thread's events until `condition` holds or the deadline
// passes; needs a Ticker alive so that it never waits long for an event.
bool Pump(const std::function<bool()>& condition, std::chrono::milliseconds deadline);

} // namespace flood

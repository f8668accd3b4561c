#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace testing_support {

// A UDP port that was free a moment ago (bound to port 0, then released).
quint16 FreeUdpPort();

// True when a socket with address reuse can bind the port now.
bool PortCanBeBound(quint16 port);

// Runs the event loop until `condition` holds or the deadline passes.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds deadline = std::chrono::seconds(5));

struct Received {
    std::string address;
    quint16 port = 0;
    std::string data;
};

// A plain loopback UDP socket for the other end of a test.
class UdpPeer {
public:
    // Binds `address`:`port` (0: any free port), with address reuse unless
    // `exclusive` is set.
    explicit UdpPeer(const char* address = "127.0.0.1", quint16 port = 0, bool exclusive = false);
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool bound() const { return bound_; }
    quint16 port() const { return port_; }
    bool sendTo(quint16 port, const std::string& payload, const char* address = "127.0.0.1");
    // The next datagram, waiting at most `timeout` while Qt's events run.
    std::optional<Received> receive(std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    int fd_ = -1;
    bool bound_ = false;
    quint16 port_ = 0;
};

} // namespace testing_support

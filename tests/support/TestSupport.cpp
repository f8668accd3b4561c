/*
 * Implements the UDP helpers on plain POSIX sockets. A UdpPeer opens a datagram socket in its
 * constructor, binds it, reads back the port it got, and closes it in its destructor. FreeUdpPort
 * and PortCanBeBound each build a short-lived peer and keep only what it learned. receive polls in
 * short slices and runs Qt's pending events between them, so the program under test keeps working
 * while the test waits for its datagram.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace testing_support {

namespace {

sockaddr_in ipv4(const char* address, quint16 port)
{
    // Value-initialised so that every field the code does not set, such as sin_zero, starts at
    // zero.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    return addr;
}

} // namespace

quint16 FreeUdpPort()
{
    // Exclusive, so without SO_REUSEADDR; port 0 lets the kernel choose. The probe closes on
    // return, which is why the port was only free a moment ago. Gives 0 when the bind fails.
    UdpPeer probe("0.0.0.0", 0, true);
    return probe.bound() ? probe.port() : 0;
}

bool PortCanBeBound(quint16 port)
{
    UdpPeer probe("0.0.0.0", port, false);
    return probe.bound();
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    // The deadline is passed to qWaitFor as a whole number of milliseconds.
    return QTest::qWaitFor(condition, int(deadline.count()));
}

UdpPeer::UdpPeer(const char* address, quint16 port, bool exclusive)
{
    // SOCK_CLOEXEC keeps the descriptor out of any child process. On failure fd_ stays negative
    // and bound_ stays false.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    if (!exclusive) {
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    // 8 << 20 is 8 MiB, a large receive buffer so that a burst of datagrams waits in the kernel
    // between polls; the option's result is not checked.
    const int buffer = 8 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer);
    sockaddr_in addr = ipv4(address, port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return;
    socklen_t len = sizeof addr;
    // Reads back the bound address, because with port 0 only the kernel knows which port was
    // taken.
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return;
    port_ = ntohs(addr.sin_port);
    bound_ = true;
}

UdpPeer::~UdpPeer()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool UdpPeer::sendTo(quint16 port, const std::string& payload, const char* address)
{
    sockaddr_in to = ipv4(address, port);
    const ssize_t sent =
        ::sendto(fd_, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // True only when the whole payload went out as one datagram.
    return sent == ssize_t(payload.size());
}

std::optional<Received> UdpPeer::receive(std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    // 65536 bytes hold any UDP payload, so recvfrom never cuts a datagram short.
    std::vector<char> buffer(65536);
    // Uses <=, so even a zero timeout gets one poll.
    while (clock.elapsed() <= timeout.count()) {
        pollfd p{fd_, POLLIN, 0};
        // Polls in 10 ms slices. MSG_DONTWAIT means recvfrom cannot block even if the ready
        // datagram is gone.
        if (::poll(&p, 1, 10) == 1) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &len);
            if (n >= 0) {
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
                return Received{text, ntohs(from.sin_port), std::string(buffer.data(), size_t(n))};
            }
        }
        // Runs Qt's events between slices, so the program's own sockets and timers still run while
        // this peer waits.
        QCoreApplication::processEvents();
    }
    return std::nullopt;
}

} // namespace testing_support

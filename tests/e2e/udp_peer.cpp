// The other end of the end-to-end tests: sends datagrams from a chosen local
// address, or listens on a port and prints every datagram it gets.
//
//   e2e_udp_peer send FROM_ADDRESS TO_ADDRESS PORT PAYLOAD...
//   e2e_udp_peer recv PORT SECONDS
//   e2e_udp_peer flood FROM_ADDRESS TO_ADDRESS PORT SECONDS
//
// `send` sends one datagram per payload. `recv` prints "ready" once bound,
// then one line per datagram, "from=ADDRESS:PORT bytes=N payload=TEXT" with
// bytes outside printable ASCII (and the backslash) written as \xHH, and ends
// after SECONDS or when killed. `flood` sends short datagrams as fast as it
// can for SECONDS, at most 10,000,000 of them, and ignores refusals (the
// receiver may be gone). Destinations are limited to loopback and the
// tests' own namespace hosts, so that nothing is ever sent off the machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr in_addr_t kTestHostsNetwork = 0x0ae70000; // 10.231.0.0/24
constexpr in_addr_t kTestHostsMask = 0xffffff00;

int usage()
{
    std::fprintf(stderr, "usage: e2e_udp_peer send FROM TO PORT PAYLOAD...\n"
                         "       e2e_udp_peer recv PORT SECONDS\n"
                         "       e2e_udp_peer flood FROM TO PORT SECONDS\n");
    return 2;
}

bool parsePort(const char* text, uint16_t& port)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}

bool parseAddress(const char* text, in_addr& address)
{
    return ::inet_pton(AF_INET, text, &address) == 1;
}

bool allowedDestination(in_addr address)
{
    const in_addr_t host = ntohl(address.s_addr);
    return (host >> 24) == 127 || (host & kTestHostsMask) == kTestHostsNetwork;
}

std::string escaped(const char* data, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += char(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

struct Sender {
    int fd = -1;
    sockaddr_in remote{};
};

// A socket bound to FROM, aimed at TO:PORT (argv[2] to argv[4]); a status
// other than 0 when the arguments or the socket fail.
int openSender(int argc, char** argv, int leastArguments, Sender& sender)
{
    in_addr from{};
    in_addr to{};
    uint16_t port = 0;
    if (argc < leastArguments || !parseAddress(argv[2], from) || !parseAddress(argv[3], to) ||
        !parsePort(argv[4], port))
        return usage();
    if (!allowedDestination(to)) {
        std::fprintf(stderr, "refusing to send to %s: not loopback or a test host\n", argv[3]);
        return 2;
    }
    sender.fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (sender.fd < 0) {
        std::perror("socket");
        return 1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = from;
    if (::bind(sender.fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::perror("bind");
        return 1;
    }
    sender.remote.sin_family = AF_INET;
    sender.remote.sin_addr = to;
    sender.remote.sin_port = htons(port);
    return 0;
}

int send(int argc, char** argv)
{
    Sender sender;
    if (const int status = openSender(argc, argv, 6, sender))
        return status;
    const int fd = sender.fd;
    const sockaddr_in& remote = sender.remote;
    for (int i = 5; i < argc; ++i) {
        const size_t size = std::strlen(argv[i]);
        if (::sendto(fd, argv[i], size, 0, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) !=
            ssize_t(size)) {
            std::perror("sendto");
            return 1;
        }
    }
    ::close(fd);
    return 0;
}

int flood(int argc, char** argv)
{
    Sender sender;
    if (const int status = openSender(argc, argv, 6, sender))
        return status;
    char* end = nullptr;
    const long seconds = argc == 6 ? std::strtol(argv[5], &end, 10) : 0;
    if (argc != 6 || *end != '\0' || seconds < 1 || seconds > 600)
        return usage();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    static const char payload[] = "flood datagram";
    for (long sent = 0; sent < 10'000'000; ++sent) {
        if (sent % 1024 == 0 && std::chrono::steady_clock::now() >= deadline)
            break;
        ::sendto(sender.fd, payload, sizeof payload - 1, 0, reinterpret_cast<const sockaddr*>(&sender.remote),
                 sizeof sender.remote);
    }
    ::close(sender.fd);
    return 0;
}

int receive(int argc, char** argv)
{
    uint16_t port = 0;
    char* end = nullptr;
    const long seconds = argc == 4 ? std::strtol(argv[3], &end, 10) : 0;
    if (argc != 4 || !parsePort(argv[2], port) || *end != '\0' || seconds < 1 || seconds > 600)
        return usage();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        std::perror("bind");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    static char buffer[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno != EINTR) {
            std::perror("poll");
            return 1;
        }
        if (ready <= 0)
            continue;
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t n =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (n < 0)
            continue;
        char address[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &sender.sin_addr, address, sizeof address);
        std::printf("from=%s:%u bytes=%zd payload=%s\n", address, unsigned(ntohs(sender.sin_port)), n,
                    escaped(buffer, size_t(n)).c_str());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "send") == 0)
        return send(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "recv") == 0)
        return receive(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "flood") == 0)
        return flood(argc, argv);
    return usage();
}

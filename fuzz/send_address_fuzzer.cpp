// fw::ParseSendAddress on any bytes: only "a.b.c.d:port" in its strict form
// passes, and what passes reads back the same when written out again.
#include "framework/UDPSocket.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fw::String text(reinterpret_cast<const char*>(data), size);
    uint32_t ip = 0xDEADBEEF;
    uint16_t port = 0xBEEF;
    if (!fw::ParseSendAddress(text, ip, port)) {
        // A refused text leaves the outputs alone.
        if (ip != 0xDEADBEEF || port != 0xBEEF)
            std::abort();
        return 0;
    }

    if (text.size() > 21 || port == 0)
        std::abort();
    int dots = 0, colons = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c == ':')
            ++colons;
        else if (c < '0' || c > '9')
            std::abort();
    }
    if (dots != 3 || colons != 1)
        std::abort();

    const std::string written = std::to_string(ip >> 24) + "." + std::to_string(ip >> 16 & 0xFF) + "." +
                                std::to_string(ip >> 8 & 0xFF) + "." + std::to_string(ip & 0xFF) + ":" +
                                std::to_string(port);
    uint32_t ip2 = 0;
    uint16_t port2 = 0;
    if (!fw::ParseSendAddress(written, ip2, port2) || ip2 != ip || port2 != port)
        std::abort();
    return 0;
}

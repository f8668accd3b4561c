#pragma once

#include "Delegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace fw {

// One datagram as it arrived: the sender and the payload's bytes.
class Datagram : public Object {
public:
    static const ClassTable& ClassTable_();

    // The sender's address as dotted IPv4 text ("127.0.0.1").
    const String& Address() const { return address_; }
    // The sender's port.
    int32_t Port() const { return port_; }
    // The payload, byte for byte: no text encoding applied.
    const String& Data() const { return data_; }

    void set(String address, int32_t port, String data);

private:
    String address_;
    int32_t port_ = 0;
    String data_;
};

// Base of the sockets: a local port, bound or not.
class SocketCore : public Object, public EventSource {
public:
    static const ClassTable& ClassTable_();

    // Set: the port the next Connect binds (0 lets the system choose).
    // Get: while bound, the bound port; after a Connect that failed, 0 until
    // a port is set again; otherwise the port last set.
    int32_t Port() const;
    void setPort(int32_t port);
    virtual void Connect() = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;

    // The system's error number of the last system call that failed (errno
    // values; EINVAL for a port out of range); Connect clears it first.
    int32_t LastErrorCode() const { return lastError_; }

protected:
    Object& eventSender() override { return *this; }
    int32_t requestedPort_ = 0;
    int32_t boundPort_ = 0;
    bool connectFailed_ = false;
    int32_t lastError_ = 0;
};

// An IPv4 UDP socket on the host's stack. Raises DataAvailable on the UI
// thread once for every datagram that waits. A receiving thread of its own
// moves datagrams from the system into a bounded queue, so that a busy UI
// thread doesn't make the system drop them (see UDPSocket.cpp for how).
//
// No operation checks the calling thread. A socket may be made, bound, used,
// closed and released on any thread, by one thread at a time; its events are
// raised on the UI thread, and a socket bound off the UI thread starts
// raising them once the UI thread's event loop has run. Error and
// SendComplete are declared for handlers to connect to; this platform raises
// neither (nothing in the program listens to them).
class UDPSocket : public SocketCore {
public:
    static const ClassTable& ClassTable_();
    UDPSocket();
    ~UDPSocket() override;

    // A new socket, not yet bound: nothing to do.
    void Constructor();

    // Binds to the port last set, on every local IPv4 address; on a bound
    // socket it closes first and binds anew. A port out of 0..65535, a
    // failed system call or a receiving thread that can't be started leaves
    // the socket unbound with Port 0.
    void Connect() override;
    // Releases the port; does nothing on a socket that isn't bound.
    void Close() override;
    bool IsConnected() const override;

    // Sends `data` unchanged as one datagram to "a.b.c.d:port". An address
    // that can't be used, or a payload too large for one datagram, sends
    // nothing and raises nothing. On a socket that isn't bound the datagram
    // leaves from a one-shot socket on a port the system picks (as the system
    // itself would bind an unbound socket at its first send), which is closed
    // again at once: the socket stays unbound.
    void Write(const String& address, const String& data);
    // The oldest waiting datagram, or nil when none waits (or the socket isn't
    // bound): the oldest of the socket's queue, or else of the system's. No
    // text encoding is applied to the payload (`encoding` is accepted for the
    // signature).
    Ref<Datagram> Read(const void* encoding = nullptr);

    // The hop limit (IP_TTL and IP_MULTICAST_TTL) of the datagrams sent,
    // held within what the system accepts (1..255, 0..255 for multicast); read
    // back as set.
    int32_t RouterHops() const { return routerHops_; }
    void setRouterHops(int32_t hops);
    // Whether the socket receives its own multicast datagrams
    // (IP_MULTICAST_LOOP). Broadcasts are looped back by the system anyway.
    bool SendToSelf() const { return sendToSelf_; }
    void setSendToSelf(bool on);

    // The system's descriptor of the bound socket, -1 while unbound: for
    // tests and diagnostics only.
    int Handle() const;
    // Test seam: how often the socket was woken to look for datagrams, on the
    // receiving thread or on the UI thread.
    uint64_t WakeCount_() const;
    // The datagrams taken from the system but dropped because the socket's
    // queue was full, over the socket's life: for tests and diagnostics (the
    // system counts its own drops).
    uint64_t DroppedCount_() const;
    // Test seam: the datagrams taken from the system that wait for Read.
    size_t QueuedCount_() const;
    // Test seam: the most datagrams and bytes the queue holds; they apply at
    // once, to this socket only.
    void setQueueLimits_(size_t datagrams, size_t bytes);

    // The largest payload of one IPv4 UDP datagram.
    static constexpr size_t kMaxPayload = 65507;

private:
    struct Impl;
    struct Binding;
    std::shared_ptr<Impl> impl_;
    int32_t routerHops_ = 32;
    bool sendToSelf_ = false;
};

// Parses "a.b.c.d:port" strictly: four decimal octets of one to three digits
// each, 0..255; a colon; a port of one to five decimal digits, 1..65535; no
// sign, blank or other character anywhere. False for anything else.
bool ParseSendAddress(const String& text, uint32_t& ipv4HostOrder, uint16_t& port);

// Test seam: while set, Connect starts the socket's receiving thread through
// `start`, which is given the thread's work and returns the running thread,
// or throws as std::thread's constructor does. An empty function unsets it.
void SetReceivingThreadStartForTesting(std::function<std::thread(std::function<void()>)> start);

} // namespace fw

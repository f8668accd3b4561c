#pragma once

#include "Delegate.h"

#include <QPointer>

#include <memory>

namespace fw {

// One datagram as it arrived: the sender and the payload's bytes.
class Datagram : public Object {
public:
    static const ClassTable& ClassTable_();

    const String& Address() const { return address_; }
    int32_t Port() const { return port_; }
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

    // Set: the port the next Connect binds. Get: the bound port; 0 after a
    // bind that failed.
    int32_t Port() const;
    void setPort(int32_t port);
    virtual void Connect() = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;

protected:
    Object& eventSender() override { return *this; }
    int32_t requestedPort_ = 0;
    int32_t boundPort_ = 0;
};

// An IPv4 UDP socket on the host's stack. Raises DataAvailable on the UI
// thread once for every datagram that waits.
class UDPSocket : public SocketCore {
public:
    static const ClassTable& ClassTable_();
    UDPSocket();
    ~UDPSocket() override;

    void Constructor();

    void Connect() override;
    void Close() override;
    bool IsConnected() const override;

    // Sends `data` unchanged as one datagram to "a.b.c.d:port". An address
    // that can't be used, or a payload too large for one datagram, sends
    // nothing and raises nothing.
    void Write(const String& address, const String& data);
    // The oldest waiting datagram, or nil when none waits. No text encoding
    // is applied to the payload (`encoding` is accepted for the signature).
    Ref<Datagram> Read(const void* encoding = nullptr);

    int32_t RouterHops() const { return routerHops_; }
    void setRouterHops(int32_t hops);
    bool SendToSelf() const { return sendToSelf_; }
    void setSendToSelf(bool on);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int32_t routerHops_ = 32;
    bool sendToSelf_ = false;
};

// Parses "a.b.c.d:port" strictly (dotted IPv4, a whole port from 1 to
// 65535); false for anything else.
bool ParseSendAddress(const String& text, uint32_t& ipv4HostOrder, uint16_t& port);

} // namespace fw

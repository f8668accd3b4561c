#pragma once

#include "framework/Control.h"
#include "framework/UDPSocket.h"

namespace orvandel {

// The window's socket: a UDPSocket that knows the window it is placed on.
class wrapper_UDPSock1_ : public fw::UDPSocket, public fw::PaneChild_ {
public:
    static const fw::ClassTable& ClassTable_();

    void Constructor();

    void SetWindow_(fw::Window* window) override;
    fw::Ref<fw::Window> Window() const override;
    int32_t Index_() const override { return index_; }
    void SetIndex_(int32_t index) override { index_ = index; }

private:
    fw::WeakRef<fw::Window> ownerWindow_;
    int32_t index_ = 0;
};

} // namespace orvandel

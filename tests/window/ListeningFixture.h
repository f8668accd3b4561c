#pragma once

#include "support/ProgramFixture.h"

#include "support/ControlTestSupport.h"
#include "support/TestSupport.h"

#include "framework/Date.h"
#include "framework/Listbox.h"
#include "framework/Picture.h"
#include "framework/PopupMenu.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"

// The open window listening on a free port, with a count of the datagrams it
// has handled, logged or not.
class ListeningTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        port = testing_support::FreeUdpPort();
        window->ComboBox1()->setText(std::to_string(port));
        ASSERT_TRUE(window->UDPSock1()->IsConnected());
        // A second handler on the socket, after the window's own, sees every event.
        controls_test::On(*window->UDPSock1(), "DataAvailable", [this](fw::Object&) { ++handled; });
    }

    void TearDown() override
    {
        fw::SetClockForTesting(nullptr);
        controls_test::Reset();
        ProgramTest::TearDown();
    }

    fw::Listbox& log() { return *window->Listbox1(); }

    // Sends one datagram from `peer` and waits until the window has handled it.
    void deliver(testing_support::UdpPeer& peer, const std::string& payload)
    {
        const int before = handled;
        ASSERT_TRUE(peer.sendTo(port, payload));
        ASSERT_TRUE(testing_support::WaitFor([&] { return handled > before; }));
    }

    bool hasForward(int row) { return log().RowPicture(row).get() == orvandel::forwd_16x16().get(); }
    bool hasBlank(int row) { return log().RowPicture(row).get() == orvandel::blank_16x16().get(); }

    quint16 port = 0;
    int handled = 0;
};

// The bound port and sending.
#include "Window1.h"

#include "app/App.h"

#include "framework/Label.h"
#include "framework/MsgBox.h"
#include "framework/PopupMenu.h"
#include "framework/Text.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"

namespace orvandel {

namespace {

constexpr int32_t kDefaultPort = 6060;
constexpr double kLowestPort = 1024.0;
constexpr double kHighestPort = 65535.0;
constexpr const char* kPortRangeMessage = "Sorry, you can only use port 1024-65535";
constexpr const char* kHeading = "Received UDP datagrams on port ";

// Names in the heading the port read back from the socket.
void NameThePort(Window1& window)
{
    fw::Ref<fw::Label> heading = window.Label3();
    const int32_t port = fw::NotNil(window.UDPSock1(), "UDPSock1").Port();
    fw::NotNil(heading, "Label3").setText(kHeading + fw::Str(port));
}

} // namespace

void Window1::Event_Open()
{
    const int32_t major = fw::NotNil(accessors::App(), "App").MajorVersion();
    const int32_t minor = fw::NotNil(accessors::App(), "App").MinorVersion();
    const int32_t bug = fw::NotNil(accessors::App(), "App").BugVersion();
    setTitle("Orvandel " + fw::Str(major) + "." + fw::Str(minor) + "." + fw::Str(bug));

    fw::NotNil(UDPSock1(), "UDPSock1").setPort(kDefaultPort);
    fw::NotNil(UDPSock1(), "UDPSock1").Connect();

    NameThePort(*this);
}

void Window1::ComboBox1_TextChanged(fw::ComboBox& sender)
{
    PortRebind(sender);
}

void Window1::ComboBox1_Change(fw::ComboBox& sender)
{
    PortRebind(sender);
}

// Keeps the port text within range, binds the socket anew to it and names it
// in the heading. Runs on every change of the text, so it knows no edit in
// progress.
void Window1::PortRebind(fw::ComboBox& box)
{
    fw::NotNil(UDPSock1(), "UDPSock1").Close();

    if (fw::Val(box.Text()) < kLowestPort) {
        box.setText("1024");
        fw::MsgBox(kPortRangeMessage);
    } else if (fw::Val(box.Text()) > kHighestPort) {
        box.setText("65535");
        fw::MsgBox(kPortRangeMessage);
    }

    fw::NotNil(UDPSock1(), "UDPSock1").setPort(fw::DoubleToInteger(fw::Val(box.Text())));
    fw::NotNil(UDPSock1(), "UDPSock1").Connect();

    NameThePort(*this);
}

void Window1::PushButton1_Action(fw::PushButton&)
{
    // A bind here names its port too: after a failed one the heading said 0.
    if (!fw::NotNil(UDPSock1(), "UDPSock1").IsConnected()) {
        fw::NotNil(UDPSock1(), "UDPSock1").Connect();
        NameThePort(*this);
    }

    const fw::String address =
        fw::NotNil(TextField1(), "TextField1").Text() + ":" + fw::NotNil(ComboBox1(), "ComboBox1").Text();
    const fw::String payload = fw::NotNil(TextField4(), "TextField4").Text();
    fw::NotNil(UDPSock1(), "UDPSock1").Write(address, payload);
}

} // namespace orvandel

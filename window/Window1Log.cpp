// The datagram log: one row per datagram, newest on top.
#include "Window1.h"

#include "framework/Date.h"
#include "framework/Listbox.h"
#include "framework/Picture.h"
#include "framework/PopupMenu.h"
#include "framework/Text.h"
#include "framework/TextField.h"
#include "framework/UDPSocket.h"

namespace orvandel {

namespace {

constexpr int32_t kFilterMode = 1;

// Loaded once on success and kept for the life of the process; a failed load
// is tried again at the next use.
fw::Ref<fw::Picture> cachedPicture(fw::Ref<fw::Picture>& cache, const char* name)
{
    if (!cache)
        cache = fw::Picture::OpenFromApp_(name);
    return cache;
}

} // namespace

fw::Ref<fw::Picture> forwd_16x16()
{
    static auto* cache = new fw::Ref<fw::Picture>;
    return cachedPicture(*cache, "forwd_16x16");
}

fw::Ref<fw::Picture> blank_16x16()
{
    static auto* cache = new fw::Ref<fw::Picture>;
    return cachedPicture(*cache, "blank_16x16");
}

void Window1::UDPSock1_DataAvailable(fw::UDPSocket&)
{
    fw::Ref<fw::Date> now = fw::New<fw::Date>();
    fw::Ref<fw::Datagram> datagram = fw::NotNil(UDPSock1(), "UDPSock1").Read(nullptr);

    const int32_t mode = fw::NotNil(PopupMenu1(), "PopupMenu1").ListIndex();
    bool logged = true;
    bool chosenSender = false;
    if (mode == kFilterMode) {
        chosenSender =
            fw::NotNil(datagram, "the datagram").Address() == fw::NotNil(SelectedIP(), "SelectedIP").Text();
        logged = chosenSender;
    }

    if (logged) {
        const fw::Date& t = fw::NotNil(now, "the time stamp");
        const fw::Datagram& d = fw::NotNil(datagram, "the datagram");
        // The twelve pieces of the row, read in this order.
        const fw::String hour = fw::Format(t.Hour(), "00");
        const fw::String minute = fw::Format(t.Minute(), "00");
        const fw::String second = fw::Format(t.Second(), "00");
        const fw::String& address = d.Address();
        const fw::String port = fw::Str(d.Port());
        const fw::String& payload = d.Data();
        fw::String text;
        text.reserve(32 + address.size() + payload.size());
        text.append("@").append(hour).append(":").append(minute).append(".").append(second);
        text.append(" --> ").append(address).append(":").append(port);
        text.append(" --> ").append(payload);
        fw::NotNil(Listbox1(), "Listbox1").InsertRow(0, std::move(text), 0);
        fw::NotNil(Listbox1(), "Listbox1").setRowTag(0, fw::Variant(d.Address()));
        fw::NotNil(Listbox1(), "Listbox1").setRowPicture(0, chosenSender ? forwd_16x16() : blank_16x16());
    }

    TrimPass();

    if (!fw::NotNil(SelectedIP(), "SelectedIP").Text().empty())
        HighlightPass();
}

// Removes the oldest rows while the log holds more than its limit allows.
void Window1::TrimPass()
{
    for (;;) {
        const double limit = fw::Val(fw::NotNil(TextField3(), "TextField3").Text());
        const int32_t count = fw::NotNil(Listbox1(), "Listbox1").ListCount();
        // An empty log ends the pass whatever the limit: below 0 it would
        // never be met.
        if (!(limit < double(count)) || count == 0)
            return;
        fw::Listbox& list = fw::NotNil(Listbox1(), "Listbox1");
        if (list.ListIndex() == list.ListCount() - 1)
            fw::NotNil(Listbox1(), "Listbox1").setListIndex(-1);
        fw::NotNil(Listbox1(), "Listbox1").RemoveRow(fw::NotNil(Listbox1(), "Listbox1").ListCount() - 1);
    }
}

// Gives the rows of the chosen sender the forward marker and every other row
// the blank one. The log re-marks only the rows that changed since it last
// marked them with the same sender and markers: every other row shows its
// marker already.
void Window1::HighlightPass()
{
    if (fw::NotNil(Listbox1(), "Listbox1").ListCount() == 0)
        return;
    const fw::String chosen = fw::NotNil(SelectedIP(), "SelectedIP").Text();
    fw::NotNil(Listbox1(), "Listbox1").MarkRows(chosen, forwd_16x16(), blank_16x16());
}

} // namespace orvandel

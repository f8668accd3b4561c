// A log row's bytes through a real Listbox: the text it shows is the bytes
// read as UTF-8 with every byte that isn't valid UTF-8 shown as U+FFFD, and
// the row gives back exactly the bytes it was given.
#include "FuzzApplication.h"

#include "framework/Listbox.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <cstdlib>

namespace {

fw::Listbox& list()
{
    static fw::Ref<fw::Listbox> box = [] {
        fw::Ref<fw::Listbox> b = fw::New<fw::Listbox>();
        b->Constructor();
        return b;
    }();
    return *box;
}

QString shown(int row)
{
    const QAbstractItemModel* model = list().model();
    return model->data(model->index(row, 0), Qt::DisplayRole).toString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fw::String bytes(reinterpret_cast<const char*>(data), size);
    fw::Listbox& box = list();

    box.InsertRow(0, bytes, 0);
    const QString text = shown(0);
    if (text != fw::ToQString(bytes) || box.List(0) != bytes)
        std::abort();
    // Shown text is well-formed, never longer than the bytes, and gives back
    // the bytes when they were valid UTF-8 to begin with.
    if (!text.isValidUtf16() || size_t(text.size()) > size)
        std::abort();
    const QByteArray back = text.toUtf8();
    const bool valid = QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8();
    if (valid && fw::String(back.constData(), size_t(back.size())) != bytes)
        std::abort();
    if (!valid && !text.contains(QChar(QChar::ReplacementCharacter)))
        std::abort();

    // Rewriting the row and the rows below it keep every row's own bytes.
    if (box.ListCount() > 1) {
        const fw::String below = box.List(1);
        box.setList(1, bytes);
        if (box.List(1) != bytes || box.List(0) != bytes || shown(1) != text)
            std::abort();
        box.setList(1, below);
        if (box.List(1) != below)
            std::abort();
    }
    // The log's own bound keeps the list small.
    while (box.ListCount() > 16)
        box.RemoveRow(box.ListCount() - 1);
    return 0;
}

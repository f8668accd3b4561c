#include "QtBridge.h"

#include <QStringDecoder>
#include <QWidget>

namespace fw {

QString ToQString(std::string_view text)
{
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    // fromUtf8 drops a byte order mark at the start; a text keeps every
    // character it has, that one too.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return utf8.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

String FromQString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return String(utf8.constData(), size_t(utf8.size()));
}

void SetColor(QWidget& widget, QPalette::ColorRole role, uint32_t rgb)
{
    QPalette palette = widget.palette();
    palette.setColor(role, QColor::fromRgb(rgb & 0xFFFFFFu));
    widget.setPalette(palette);
}

} // namespace fw

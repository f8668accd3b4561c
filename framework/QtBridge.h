#pragma once

#include "Variant.h"

#include <QPalette>
#include <QString>

#include <string_view>

class QWidget;

namespace fw {

// Between the framework's values and Qt's.

// QString from the framework's UTF-8 text (bytes that aren't UTF-8 show as
// U+FFFD), and back.
QString ToQString(std::string_view text);
String FromQString(const QString& text);

// Gives the widget's palette the colour (0x00RRGGBB) in that role.
void SetColor(QWidget& widget, QPalette::ColorRole role, uint32_t rgb);

} // namespace fw

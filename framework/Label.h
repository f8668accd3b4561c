#pragma once

#include "Control.h"

class QLabel;

namespace fw {

// A static text.
class Label : public RectControl {
public:
    static const ClassTable& ClassTable_();

    String Text() const;
    void setText(const String& text);

    // 0 default (left), 1 left, 2 centre, 3 right.
    int32_t TextAlign() const;
    void setTextAlign(int32_t align);
    // 0x00RRGGBB.
    uint32_t TextColor() const;
    void setTextColor(uint32_t color);
    // Word wrap.
    bool MultiLine() const;
    void setMultiLine(bool on);
    // The user can select (and copy) the text.
    bool Selectable() const;
    void setSelectable(bool on);
    // No background of its own: the window shows through.
    bool Transparent() const;
    void setTransparent(bool on);

    QLabel* label() const;

protected:
    QWidget* createWidget() override;

private:
    void applyAlignment(QLabel* label);
    void applyColor(QLabel* label);

    String text_;
    int32_t textAlign_ = 0;
    uint32_t textColor_ = 0;
    bool multiLine_ = false;
    bool selectable_ = false;
    bool transparent_ = true;
};

} // namespace fw

#pragma once

#include "Control.h"

class QLineEdit;

namespace fw {

// Base of the editable text controls.
class TextEdit : public RectControl {
public:
    static const ClassTable& ClassTable_();
};

// A one-line text field; raises TextChange whenever its text changes, by the
// user or by code.
class TextField : public TextEdit {
public:
    static const ClassTable& ClassTable_();

    // The text as UTF-8; kept alongside the widget's so that reading it costs
    // no conversion.
    const String& Text() const { return text_; }
    void setText(const String& text);

    QLineEdit* lineEdit() const;

protected:
    QWidget* createWidget() override;

private:
    String text_;
};

} // namespace fw

#pragma once

#include "Control.h"

#include <QObject>

class QLineEdit;

namespace fw {

// Base of the editable text controls.
class TextEdit : public RectControl {
public:
    static const ClassTable& ClassTable_();
};

// A one-line text field; raises TextChange whenever its text changes, by the
// user or by code, and only then: setting the text it already holds raises
// nothing.
class TextField : public TextEdit {
public:
    static const ClassTable& ClassTable_();

    // The text as UTF-8; kept alongside the widget's so that reading it costs
    // no conversion. Text set by code reads back byte for byte.
    const String& Text() const;
    void setText(const String& text);

    // Design-time properties with an effect on the field.
    bool Border() const;
    void setBorder(bool on);
    bool Password() const;
    void setPassword(bool on);
    bool ReadOnly() const;
    void setReadOnly(bool on);
    String CueText() const;
    void setCueText(const String& text);
    // The most characters the field takes; 0: no practical limit.
    int32_t LimitText() const;
    void setLimitText(int32_t limit);
    // 0 default (left), 1 left, 2 centre, 3 right.
    int32_t Alignment() const;
    void setAlignment(int32_t alignment);
    // 0x00RRGGBB.
    uint32_t TextColor() const;
    void setTextColor(uint32_t color);
    uint32_t BackColor() const;
    void setBackColor(uint32_t color);

    QLineEdit* lineEdit() const;

protected:
    QWidget* createWidget() override;

private:
    void widgetTextChanged(const QString& text);
    void applyAll(QLineEdit& edit) const;

    String text_;
    int settingText_ = 0; // depth of setText calls in progress
    bool border_ = true;
    bool password_ = false;
    bool readOnly_ = false;
    String cueText_;
    int32_t limitText_ = 0;
    int32_t alignment_ = 0;
    uint32_t textColor_ = 0x000000;
    uint32_t backColor_ = 0xFFFFFF;
    QObject signalContext_;
};

} // namespace fw

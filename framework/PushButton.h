#pragma once

#include "Control.h"

#include <QObject>

class QPushButton;

namespace fw {

// A push button; raises Action when pressed (clicked, Space on it, Push, or
// the window's Return/Enter for the default button and Escape for the
// cancel button).
class PushButton : public RectControl {
public:
    static const ClassTable& ClassTable_();

    String Caption() const;
    void setCaption(const String& caption);
    bool Default() const;
    void setDefault(bool on);
    bool Cancel() const;
    void setCancel(bool on);
    // PushButton.ButtonFrameStyle; kept as set.
    int32_t ButtonStyle() const;
    void setButtonStyle(int32_t style);

    // Presses the button as a click does: raises Action unless the button is
    // disabled.
    void Push();

    // Return and Enter press the default button, Escape the cancel button,
    // when the button is enabled and visible.
    bool windowKeyPressed(int key) override;

    QPushButton* button() const;

protected:
    QWidget* createWidget() override;

private:
    String caption_;
    bool default_ = false;
    bool cancel_ = false;
    int32_t buttonStyle_ = 0;
    QObject signalContext_;
};

} // namespace fw

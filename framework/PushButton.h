#pragma once

#include "Control.h"

namespace fw {

// A push button; raises Action when pressed. The default button answers
// Return, the cancel button Escape.
class PushButton : public RectControl {
public:
    static const ClassTable& ClassTable_();

    String Caption() const;
    void setCaption(const String& caption);
    bool Default() const;
    void setDefault(bool on);
    bool Cancel() const;
    void setCancel(bool on);

    // Presses the button as a click does.
    void Push();

    bool windowKeyPressed(int key) override;

protected:
    QWidget* createWidget() override;

private:
    String caption_;
    bool default_ = false;
    bool cancel_ = false;
};

} // namespace fw

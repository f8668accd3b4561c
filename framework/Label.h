#pragma once

#include "Control.h"

namespace fw {

// A static text.
class Label : public RectControl {
public:
    static const ClassTable& ClassTable_();

    String Text() const;
    void setText(const String& text);

protected:
    QWidget* createWidget() override;

private:
    String text_;
};

} // namespace fw

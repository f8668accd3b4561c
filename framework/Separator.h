#pragma once

#include "Control.h"

namespace fw {

// A rule; vertical when it is taller than wide, horizontal otherwise. The
// direction follows the widget's size whenever it changes.
class Separator : public RectControl {
public:
    static const ClassTable& ClassTable_();

    // The direction the rule has now (from its place and size).
    bool isVertical() const;

protected:
    QWidget* createWidget() override;
};

} // namespace fw

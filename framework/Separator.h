#pragma once

#include "Control.h"

namespace fw {

// A rule; vertical when it is taller than wide.
class Separator : public RectControl {
public:
    static const ClassTable& ClassTable_();

protected:
    QWidget* createWidget() override;
};

} // namespace fw

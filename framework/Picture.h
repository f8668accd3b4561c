#pragma once

#include "Variant.h"

#include <QIcon>
#include <QSize>

namespace fw {

// An image; rows of a list show one.
class Picture : public Object {
public:
    static const ClassTable& ClassTable_();

    // The picture of that name among the application's Qt resources: the
    // first that exists of ":/<name>.png" and ":/<name>". Nil when neither
    // exists or the one found can't be read as an image. UI thread only (the
    // picture becomes a QPixmap): elsewhere ThreadAccessingUIException.
    static Ref<Picture> OpenFromApp_(const String& name);

    int32_t Width() const;
    int32_t Height() const;
    const QIcon& icon() const { return icon_; }

private:
    QIcon icon_;
    QSize size_;
};

// Test seam: counts the loads OpenFromApp_ has attempted.
int PictureLoadCount();

} // namespace fw

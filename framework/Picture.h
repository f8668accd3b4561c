#pragma once

#include "Variant.h"

#include <QIcon>
#include <QImage>

namespace fw {

// An image; rows of a list show one. Its operations work on any thread: the
// image is read anywhere, and the form Qt draws, which belongs to the UI
// thread, is made there when it is first asked for.
class Picture : public Object {
public:
    static const ClassTable& ClassTable_();
    ~Picture() override;

    // The picture of that name among the application's Qt resources: the
    // first that exists of ":/<name>.png" and ":/<name>". Nil when neither
    // exists or the one found can't be read as an image.
    static Ref<Picture> OpenFromApp_(const String& name);

    int32_t Width() const;
    int32_t Height() const;

    // Qt side, for the views that draw the picture: made on first use. UI
    // thread only; elsewhere, or without a GUI application, a null icon.
    const QIcon& icon() const;

private:
    QImage image_;
    mutable QIcon icon_;
};

// Test seam: counts the loads OpenFromApp_ has attempted.
int PictureLoadCount();

} // namespace fw

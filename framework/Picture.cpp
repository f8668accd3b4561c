#include "Picture.h"

#include "ClassTable.h"
#include "QtBridge.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <atomic>

namespace fw {

namespace {

std::atomic<int> loadCount{0};

} // namespace

const ClassTable& Picture::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(Object::ClassTable_(), "Picture", 0, 0, 0);
        t->instanceSize = sizeof(Picture);
        t->uiObjects = true;
        t->allocate = []() -> Object* { return new Picture; };
        return t;
    }();
    return *table;
}

Ref<Picture> Picture::OpenFromApp_(const String& name)
{
    loadCount.fetch_add(1, std::memory_order_relaxed);
    CheckUIThread("Picture._OpenFromApp");
    // A pixmap needs the GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;

    const QString base = QStringLiteral(":/") + ToQString(name);
    for (const QString& path : {base + QStringLiteral(".png"), base}) {
        if (!QFileInfo(path).isFile())
            continue;
        QImage image;
        if (!image.load(path) || image.isNull())
            return nullptr;
        Ref<Picture> picture = New<Picture>();
        picture->size_ = image.size();
        picture->icon_ = QIcon(QPixmap::fromImage(image));
        return picture;
    }
    return nullptr;
}

int32_t Picture::Width() const
{
    return size_.width();
}

int32_t Picture::Height() const
{
    return size_.height();
}

int PictureLoadCount()
{
    return loadCount.load(std::memory_order_relaxed);
}

} // namespace fw

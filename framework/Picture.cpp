/*
 * Holds an image decoded from the application's Qt resources and makes a Qt icon from it lazily,
 * only on the GUI thread. OpenFromApp_ counts each attempt, tries the name with ".png" and then
 * bare, and gives nil when neither is a file or the file doesn't decode. icon() caches the icon in
 * a mutable member, and the destructor hands a cached icon to the GUI thread to be released there.
 */
#include "Picture.h"

#include "ClassTable.h"
#include "QtBridge.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QThread>

#include <atomic>

namespace fw {

namespace {

std::atomic<int> loadCount{0};

bool onGuiThread()
{
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // False when there is no application object, or it is not a QGuiApplication, so icon() then
    // returns the null icon.
    return app && QThread::currentThread() == app->thread();
}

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

Picture::~Picture()
{
    // A pixmap goes on the thread it was made on.
    if (!icon_.isNull() && !onGuiThread()) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [icon = std::move(icon_)] {}, Qt::QueuedConnection);
    }
}

Ref<Picture> Picture::OpenFromApp_(const String& name)
{
    // Counted before the lookup, so lookups that find nothing count too.
    loadCount.fetch_add(1, std::memory_order_relaxed);
    const QString base = QStringLiteral(":/") + ToQString(name);
    // For name "logo" the paths tried are ":/logo.png" and then ":/logo".
    for (const QString& path : {base + QStringLiteral(".png"), base}) {
        if (!QFileInfo(path).isFile())
            continue;
        QImage image;
        // A file that exists but doesn't decode ends the search with nil; the bare name is not
        // tried after it.
        if (!image.load(path) || image.isNull())
            return nullptr;
        Ref<Picture> picture = New<Picture>();
        picture->image_ = std::move(image);
        return picture;
    }
    return nullptr;
}

int32_t Picture::Width() const
{
    return image_.width();
}

int32_t Picture::Height() const
{
    return image_.height();
}

const QIcon& Picture::icon() const
{
    // Called by views while they paint: it raises nothing.
    static const QIcon none;
    if (!onGuiThread())
        return none;
    if (icon_.isNull())
        icon_ = QIcon(QPixmap::fromImage(image_));
    return icon_;
}

int PictureLoadCount()
{
    return loadCount.load(std::memory_order_relaxed);
}

} // namespace fw

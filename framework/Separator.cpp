#include "Separator.h"

#include <QFrame>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>

namespace fw {

namespace {

class SeparatorFrame : public QFrame {
public:
    explicit SeparatorFrame(QSize size)
    {
        setFrameShadow(QFrame::Sunken);
        orient(size);
    }

    void orient(QSize size)
    {
        const Shape shape = size.height() > size.width() ? QFrame::VLine : QFrame::HLine;
        if (frameShape() != shape)
            setFrameShape(shape);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        orient(event->size());
        QFrame::resizeEvent(event);
    }
    // A rule draws nothing of its own to show the focus: the focus frame
    // shows where the Tab key has brought it.
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        if (!hasFocus())
            return;
        QStyleOptionFocusRect option;
        option.initFrom(this);
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

} // namespace

const ClassTable& Separator::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(RectControl::ClassTable_(), "Separator", 0, 0, 0);
        t->instanceSize = sizeof(Separator);
        t->allocate = []() -> Object* { return new Separator; };
        return t;
    }();
    return *table;
}

QWidget* Separator::createWidget()
{
    auto* frame = new SeparatorFrame(QSize(width(), height()));
    // A rule is a stop for the Tab key where its TabStop says so, but a
    // click on it leaves the focus where it is.
    frame->setFocusPolicy(Qt::TabFocus);
    return frame;
}

bool Separator::isVertical() const
{
    CheckUIThread("Separator.isVertical");
    // The size the control has been given, whether or not the widget has
    // been shown (a hidden widget hears of its size only when shown).
    return height() > width();
}

} // namespace fw

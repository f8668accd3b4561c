#include "Separator.h"

#include <QFocusEvent>
#include <QFrame>
#include <QResizeEvent>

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
    // A rule is no stop for the Tab key, whatever its TabStop says: focus
    // passes on in the direction it came from.
    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        if (event->reason() == Qt::TabFocusReason)
            focusNextPrevChild(true);
        else if (event->reason() == Qt::BacktabFocusReason)
            focusNextPrevChild(false);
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
    frame->setFocusPolicy(Qt::NoFocus);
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

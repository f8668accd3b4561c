/*
 * Implements Label, a control drawn by a QLabel. Its text, alignment, color, wrapping,
 * selectability and transparency live in fields, and createWidget builds the QLabel from them.
 * Each setter stores its field and, once the widget exists, updates the widget too. Text is the
 * exception: reading or setting it before Constructor raises NilObjectException, because
 * constructedWidget requires the widget.
 */
#include "Label.h"

#include "Properties.h"

#include <QLabel>

namespace fw {

const ClassTable& Label::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string L = "Label";
        auto* t = RuntimeNewClass(RectControl::ClassTable_(), L, 0, 0, 0);
        t->instanceSize = sizeof(Label);
        t->allocate = []() -> Object* { return new Label; };
        // The list is assigned before DeclareFontProperties runs, whose entries are appended to
        // it; DataSource and DataField are appended after those.
        t->properties = {
            Property<&Label::setText, &Label::Text>("Text", T::String, L),
            Property<&Label::setTextAlign, &Label::TextAlign>("TextAlign", T::Integer, L),
            Property<&Label::setTextColor, &Label::TextColor>("TextColor", T::Color, L),
            Property<&Label::setMultiLine, &Label::MultiLine>("MultiLine", T::Boolean, L),
            Property<&Label::setSelectable, &Label::Selectable>("Selectable", T::Boolean, L),
            Property<&Label::setTransparent, &Label::Transparent>("Transparent", T::Boolean, L),
        };
        DeclareFontProperties(*t, L);
        t->properties.push_back(StoredProperty("DataSource", T::String, L));
        t->properties.push_back(StoredProperty("DataField", T::String, L));
        return t;
    }();
    return *table;
}

QWidget* Label::createWidget()
{
    auto* label = new QLabel;
    // Plain text format, so any markup in the text is shown exactly as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(ToQString(text_));
    label->setWordWrap(multiLine_);
    label->setTextInteractionFlags(selectable_ ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    label->setAutoFillBackground(!transparent_);
    applyAlignment(label);
    applyColor(label);
    return label;
}

QLabel* Label::label() const
{
    // Null before Constructor; the apply helpers and setters check for that and then skip the
    // widget.
    return static_cast<QLabel*>(widget());
}

String Label::Text() const
{
    constructedWidget("Label.Text");
    return text_;
}

void Label::setText(const String& text)
{
    // Raises an exception before Constructor. An unchanged text returns early without touching the
    // widget.
    QLabel& label = static_cast<QLabel&>(constructedWidget("Label.Text"));
    if (text == text_)
        return;
    text_ = text;
    label.setText(ToQString(text));
}

int32_t Label::TextAlign() const
{
    CheckUIThread("Label.TextAlign");
    return textAlign_;
}

void Label::setTextAlign(int32_t align)
{
    CheckUIThread("Label.TextAlign");
    textAlign_ = align;
    applyAlignment(label());
}

void Label::applyAlignment(QLabel* label)
{
    if (!label)
        return;
    Qt::Alignment horizontal = Qt::AlignLeft;
    // Only 2 and 3 are told apart; any other value, 0 and 1 included, aligns left. Vertical
    // alignment follows MultiLine: for example, align 3 on a multi-line label gives AlignRight |
    // AlignTop.
    if (textAlign_ == 2)
        horizontal = Qt::AlignHCenter;
    else if (textAlign_ == 3)
        horizontal = Qt::AlignRight;
    label->setAlignment(horizontal | (multiLine_ ? Qt::AlignTop : Qt::AlignVCenter));
}

uint32_t Label::TextColor() const
{
    CheckUIThread("Label.TextColor");
    return textColor_;
}

void Label::setTextColor(uint32_t color)
{
    CheckUIThread("Label.TextColor");
    textColor_ = color;
    applyColor(label());
}

void Label::applyColor(QLabel* label)
{
    if (!label)
        return;
    // The color goes into the label's WindowText palette role, which is the role the label's text
    // is drawn with.
    SetColor(*label, QPalette::WindowText, textColor_);
}

bool Label::MultiLine() const
{
    CheckUIThread("Label.MultiLine");
    return multiLine_;
}

void Label::setMultiLine(bool on)
{
    CheckUIThread("Label.MultiLine");
    multiLine_ = on;
    if (QLabel* label = this->label())
        label->setWordWrap(on);
    // Re-aligned as well, because the vertical alignment depends on multiLine_.
    applyAlignment(label());
}

bool Label::Selectable() const
{
    CheckUIThread("Label.Selectable");
    return selectable_;
}

void Label::setSelectable(bool on)
{
    CheckUIThread("Label.Selectable");
    selectable_ = on;
    if (QLabel* label = this->label())
        label->setTextInteractionFlags(on ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

bool Label::Transparent() const
{
    CheckUIThread("Label.Transparent");
    return transparent_;
}

void Label::setTransparent(bool on)
{
    CheckUIThread("Label.Transparent");
    transparent_ = on;
    // With background filling off, the parent shows through behind the text.
    if (QLabel* label = this->label())
        label->setAutoFillBackground(!on);
}

} // namespace fw

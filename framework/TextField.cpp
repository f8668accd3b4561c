#include "TextField.h"

#include "Properties.h"

#include <QLineEdit>

#include <algorithm>

#include <limits>

namespace fw {

namespace {

// What LimitText 0 stands for: no limit a user or a datagram can reach
// (QLineEdit's own default, 32767, is too small for a 65,507-byte message).
constexpr int kNoPracticalLimit = std::numeric_limits<int>::max() / 2;

Qt::Alignment horizontalAlignment(int32_t code)
{
    switch (code) {
    case 2:
        return Qt::AlignHCenter;
    case 3:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

const ClassTable& TextEdit::ClassTable_()
{
    static const ClassTable* table = [] {
        auto* t = RuntimeNewClass(RectControl::ClassTable_(), "TextEdit", 0, 0, 0);
        t->instanceSize = sizeof(TextEdit);
        t->properties = {
            StoredProperty("AutomaticallyCheckSpelling", PropertyType::Boolean, "TextEdit"),
        };
        return t;
    }();
    return *table;
}

const ClassTable& TextField::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string F = "TextField";
        auto* t = RuntimeNewClass(TextEdit::ClassTable_(), F, 0, 0, 0);
        t->instanceSize = sizeof(TextField);
        t->allocate = []() -> Object* { return new TextField; };
        t->properties = {
            Property<&TextField::setBorder, &TextField::Border>("Border", T::Boolean, F),
            Property<&TextField::setPassword, &TextField::Password>("Password", T::Boolean, F),
            StoredProperty("UseFocusRing", T::Boolean, F),
            Property<&TextField::setTextColor, &TextField::TextColor>("TextColor", T::Color, F),
            Property<&TextField::setBackColor, &TextField::BackColor>("BackColor", T::Color, F),
            StoredProperty("Format", T::String, F),
        };
        DeclareFontProperties(*t, F);
        for (PropertyDecl p : {
                 Property<&TextField::setCueText, &TextField::CueText>("CueText", T::String, F),
                 Property<&TextField::setText, &TextField::Text>("Text", T::String, F),
                 StoredProperty("Mask", T::String, F),
                 Property<&TextField::setReadOnly, &TextField::ReadOnly>("ReadOnly", T::Boolean, F),
                 Property<&TextField::setLimitText, &TextField::LimitText>("LimitText", T::Integer, F),
                 StoredProperty("AcceptTabs", T::Boolean, F),
                 Property<&TextField::setAlignment, &TextField::Alignment>("Alignment", T::Integer, F),
                 StoredProperty("DataSource", T::String, F),
                 StoredProperty("DataField", T::String, F),
             })
            t->properties.push_back(std::move(p));
        t->events.push_back({"TextChange", "", nullptr});
        return t;
    }();
    return *table;
}

QWidget* TextField::createWidget()
{
    auto* edit = new QLineEdit;
    applyAll(*edit);
    edit->setText(ToQString(text_));
    QObject::connect(edit, &QLineEdit::textChanged, &signalContext_,
                     [this](const QString& text) { widgetTextChanged(text); });
    return edit;
}

void TextField::applyAll(QLineEdit& edit) const
{
    edit.setFrame(border_);
    edit.setEchoMode(password_ ? QLineEdit::Password : QLineEdit::Normal);
    edit.setReadOnly(readOnly_);
    edit.setPlaceholderText(ToQString(cueText_));
    edit.setMaxLength(limitText_ > 0 ? limitText_ : kNoPracticalLimit);
    edit.setAlignment(horizontalAlignment(alignment_) | Qt::AlignVCenter);
    SetColor(edit, QPalette::Text, textColor_);
    SetColor(edit, QPalette::Base, backColor_);
}

QLineEdit* TextField::lineEdit() const
{
    return static_cast<QLineEdit*>(widget());
}

// Our rule for TextChange: the widget's textChanged, which Qt emits for every
// real change of the text (typed, pasted, or set by code) and never for the
// same text, raises it once. setText with the text the field already holds
// returns at once and raises nothing. A handler may set the text again; that
// raises TextChange again, nested, for the new text.
void TextField::widgetTextChanged(const QString& text)
{
    // Text set by code keeps its bytes unless the field changed them (a
    // LimitText cut); typed text comes from the widget.
    if (settingText_ == 0 || ToQString(text_) != text)
        text_ = FromQString(text);
    raise("TextChange");
}

const String& TextField::Text() const
{
    constructedWidget("TextField.Text");
    return text_;
}

void TextField::setText(const String& text)
{
    auto& edit = static_cast<QLineEdit&>(constructedWidget("TextField.Text"));
    if (text == text_)
        return;
    text_ = text;
    Busy busy(settingText_);
    edit.setText(ToQString(text));
    // A text set by code shows from its start, as one the user types doesn't.
    if (!edit.hasFocus())
        edit.setCursorPosition(0);
}

bool TextField::Border() const
{
    CheckUIThread("TextField.Border");
    return border_;
}

void TextField::setBorder(bool on)
{
    CheckUIThread("TextField.Border");
    border_ = on;
    if (QLineEdit* e = lineEdit())
        e->setFrame(on);
}

bool TextField::Password() const
{
    CheckUIThread("TextField.Password");
    return password_;
}

void TextField::setPassword(bool on)
{
    CheckUIThread("TextField.Password");
    password_ = on;
    if (QLineEdit* e = lineEdit())
        e->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

bool TextField::ReadOnly() const
{
    CheckUIThread("TextField.ReadOnly");
    return readOnly_;
}

void TextField::setReadOnly(bool on)
{
    CheckUIThread("TextField.ReadOnly");
    readOnly_ = on;
    if (QLineEdit* e = lineEdit())
        e->setReadOnly(on);
}

String TextField::CueText() const
{
    CheckUIThread("TextField.CueText");
    return cueText_;
}

void TextField::setCueText(const String& text)
{
    CheckUIThread("TextField.CueText");
    cueText_ = text;
    if (QLineEdit* e = lineEdit())
        e->setPlaceholderText(ToQString(text));
}

int32_t TextField::LimitText() const
{
    CheckUIThread("TextField.LimitText");
    return limitText_;
}

void TextField::setLimitText(int32_t limit)
{
    CheckUIThread("TextField.LimitText");
    limitText_ = limit;
    if (QLineEdit* e = lineEdit()) {
        // Qt puts the cursor at the end when the limit changes; keep it.
        const int cursor = e->cursorPosition();
        e->setMaxLength(limit > 0 ? limit : kNoPracticalLimit);
        e->setCursorPosition(std::min(cursor, int(e->text().size())));
    }
}

int32_t TextField::Alignment() const
{
    CheckUIThread("TextField.Alignment");
    return alignment_;
}

void TextField::setAlignment(int32_t alignment)
{
    CheckUIThread("TextField.Alignment");
    alignment_ = alignment;
    if (QLineEdit* e = lineEdit())
        e->setAlignment(horizontalAlignment(alignment) | Qt::AlignVCenter);
}

uint32_t TextField::TextColor() const
{
    CheckUIThread("TextField.TextColor");
    return textColor_;
}

void TextField::setTextColor(uint32_t color)
{
    CheckUIThread("TextField.TextColor");
    textColor_ = color;
    if (QLineEdit* e = lineEdit())
        SetColor(*e, QPalette::Text, color);
}

uint32_t TextField::BackColor() const
{
    CheckUIThread("TextField.BackColor");
    return backColor_;
}

void TextField::setBackColor(uint32_t color)
{
    CheckUIThread("TextField.BackColor");
    backColor_ = color;
    if (QLineEdit* e = lineEdit())
        SetColor(*e, QPalette::Base, color);
}

} // namespace fw

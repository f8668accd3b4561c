/*
 * Registers PushButton with the runtime and keeps its properties in fields that exist whether or
 * not the Qt button has been made yet. Setters store the field and, once the widget exists, push
 * Caption and Default into it; Cancel and ButtonStyle are only stored and read back. Every clicked
 * signal of the widget raises Action, whether it comes from the user, Push or windowKeyPressed. A
 * window routes Return, Enter and Escape through windowKeyPressed to whichever button is Default
 * or Cancel.
 */
#include "PushButton.h"

#include "Properties.h"

#include <QPushButton>

namespace fw {

const ClassTable& PushButton::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string P = "PushButton";
        auto* t = RuntimeNewClass(RectControl::ClassTable_(), P, 0, 0, 0);
        t->instanceSize = sizeof(PushButton);
        t->allocate = []() -> Object* { return new PushButton; };
        t->properties = {
            Property<&PushButton::setCaption, &PushButton::Caption>("Caption", T::String, P),
            Property<&PushButton::setDefault, &PushButton::Default>("Default", T::Boolean, P),
            Property<&PushButton::setCancel, &PushButton::Cancel>("Cancel", T::Boolean, P),
            Property<&PushButton::setButtonStyle, &PushButton::ButtonStyle>("ButtonStyle",
                                                                            T::ButtonFrameStyle, P),
        };
        DeclareFontProperties(*t, P);
        t->events.push_back({"Action", "", nullptr});
        return t;
    }();
    return *table;
}

QWidget* PushButton::createWidget()
{
    // Caption and Default set before the widget exists take effect here.
    auto* button = new QPushButton(ToQString(caption_));
    button->setDefault(default_);
    // Without this, focus alone could make a button take Return; with it, only Default decides.
    button->setAutoDefault(false);
    // Action follows every press, by the user or by Push: a press is never a
    // "no change".
    QObject::connect(button, &QPushButton::clicked, &signalContext_, [this] { raise("Action"); });
    return button;
}

QPushButton* PushButton::button() const
{
    return static_cast<QPushButton*>(widget());
}

String PushButton::Caption() const
{
    CheckUIThread("PushButton.Caption");
    return caption_;
}

void PushButton::setCaption(const String& caption)
{
    CheckUIThread("PushButton.Caption");
    caption_ = caption;
    if (QPushButton* b = button())
        b->setText(ToQString(caption));
}

bool PushButton::Default() const
{
    CheckUIThread("PushButton.Default");
    return default_;
}

void PushButton::setDefault(bool on)
{
    CheckUIThread("PushButton.Default");
    default_ = on;
    if (QPushButton* b = button())
        b->setDefault(on);
}

bool PushButton::Cancel() const
{
    CheckUIThread("PushButton.Cancel");
    return cancel_;
}

void PushButton::setCancel(bool on)
{
    CheckUIThread("PushButton.Cancel");
    cancel_ = on;
}

int32_t PushButton::ButtonStyle() const
{
    CheckUIThread("PushButton.ButtonStyle");
    return buttonStyle_;
}

void PushButton::setButtonStyle(int32_t style)
{
    CheckUIThread("PushButton.ButtonStyle");
    buttonStyle_ = style;
}

void PushButton::Push()
{
    auto& b = static_cast<QPushButton&>(constructedWidget("PushButton.Push"));
    // click() emits clicked, so Push raises Action through the same connection as a user's press.
    b.click();
}

bool PushButton::windowKeyPressed(int key)
{
    QPushButton* b = button();
    // A disabled or hidden button leaves the key to the window by returning false.
    if (!b || !b->isEnabled() || !b->isVisible())
        return false;
    // A button that is both Default and Cancel takes Return, Enter and Escape.
    const bool mine =
        (default_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) || (cancel_ && key == Qt::Key_Escape);
    if (!mine)
        return false;
    b->click();
    return true;
}

} // namespace fw

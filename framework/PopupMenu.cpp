#include "PopupMenu.h"

#include "Properties.h"
#include "Window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>

namespace fw {

namespace {

// The items of a text that separates them by CR; an empty text has none.
QStringList splitItems(const String& items)
{
    if (items.empty())
        return {};
    return ToQString(items).split(QLatin1Char('\r'));
}

// An editable combo box keeps Return, Enter and Escape to itself; this hands
// them to the window first, so that the default and cancel buttons answer
// them there as they do in a text field.
class WindowKeys : public QObject {
public:
    WindowKeys(RectControl& control, QObject* parent) : QObject(parent), control_(control) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return false;
        auto* combo = qobject_cast<QComboBox*>(watched);
        if (!combo || (combo->view() && combo->view()->isVisible()))
            return false;
        Ref<Window> window = control_.Window();
        return window && window->keyPressed(key);
    }

private:
    RectControl& control_;
};

} // namespace

// ---------------------------------------------------------------- PopupMenu

const ClassTable& PopupMenu::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string P = "PopupMenu";
        auto* t = RuntimeNewClass(RectControl::ClassTable_(), P, 0, 0, 0);
        t->instanceSize = sizeof(PopupMenu);
        t->allocate = []() -> Object* { return new PopupMenu; };
        t->properties = {
            Property<&PopupMenu::setInitialValue, &PopupMenu::InitialValue>("InitialValue", T::String, P),
            Property<&PopupMenu::setListIndex, &PopupMenu::ListIndex>("ListIndex", T::Integer, P),
        };
        DeclareFontProperties(*t, P);
        t->properties.push_back(StoredProperty("DataSource", T::String, P));
        t->properties.push_back(StoredProperty("DataField", T::String, P));
        t->events.push_back({"Change", "", nullptr});
        return t;
    }();
    return *table;
}

QWidget* PopupMenu::createWidget()
{
    auto* combo = new QComboBox;
    Busy busy(busy_);
    combo->setEditable(editable());
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(splitItems(initialValue_));
    combo->setCurrentIndex(-1);
    prepare(*combo);
    QObject::connect(combo, &QComboBox::currentIndexChanged, &signalContext_,
                     [this](int) { indexMayHaveChanged(); });
    return combo;
}

void PopupMenu::prepare(QComboBox&)
{
}

QComboBox* PopupMenu::comboBox() const
{
    return static_cast<QComboBox*>(widget());
}

QComboBox& PopupMenu::combo(const char* operation) const
{
    return static_cast<QComboBox&>(constructedWidget(operation));
}

void PopupMenu::checkIndex(int32_t index, int32_t count, const char* operation, bool allowNone) const
{
    if (index < (allowNone ? -1 : 0) || index >= count)
        throw OutOfBoundsException("OutOfBoundsException: " + std::string(operation) + ": item " +
                                   std::to_string(index) + " does not exist (ListCount " +
                                   std::to_string(count) + ")");
}

// Our rule for Change: it is raised whenever the chosen item becomes another
// one, by the user or by code (ListIndex set, the chosen item removed, all
// items deleted), once, and never when ListIndex is set to the value it
// already has. Qt's currentIndexChanged drives it; operations of our own
// look at the state once, when they are done.
void PopupMenu::indexMayHaveChanged()
{
    QComboBox* c = comboBox();
    if (busy_ > 0 || !c)
        return;
    const int32_t index = c->currentIndex();
    if (index == reportedIndex_)
        return;
    reportedIndex_ = index;
    raise("Change");
}

void PopupMenu::stateMayHaveChanged()
{
    indexMayHaveChanged();
}

int32_t PopupMenu::ListIndex() const
{
    return combo("PopupMenu.ListIndex").currentIndex();
}

void PopupMenu::setListIndex(int32_t index)
{
    QComboBox& c = combo("PopupMenu.ListIndex");
    checkIndex(index, c.count(), "PopupMenu.ListIndex", true);
    {
        Busy busy(busy_);
        c.setCurrentIndex(index);
    }
    stateMayHaveChanged();
}

int32_t PopupMenu::ListCount() const
{
    return combo("PopupMenu.ListCount").count();
}

String PopupMenu::List(int32_t index) const
{
    QComboBox& c = combo("PopupMenu.List");
    checkIndex(index, c.count(), "PopupMenu.List", false);
    return FromQString(c.itemText(index));
}

void PopupMenu::AddRow(const String& text)
{
    QComboBox& c = combo("PopupMenu.AddRow");
    {
        Busy busy(busy_);
        const int before = c.currentIndex();
        const QString editText = c.isEditable() ? c.currentText() : QString();
        c.addItem(ToQString(text));
        // Qt chooses the first item of an empty list; we leave the choice alone.
        if (c.currentIndex() != before)
            c.setCurrentIndex(before);
        if (c.isEditable() && c.currentText() != editText)
            c.setEditText(editText);
    }
    stateMayHaveChanged();
}

void PopupMenu::RemoveRow(int32_t index)
{
    QComboBox& c = combo("PopupMenu.RemoveRow");
    checkIndex(index, c.count(), "PopupMenu.RemoveRow", false);
    {
        Busy busy(busy_);
        const int before = c.currentIndex();
        const QString editText = c.isEditable() ? c.currentText() : QString();
        c.removeItem(index);
        // The chosen item goes: nothing is chosen. An item above it goes: the
        // same item stays chosen, one place higher, without a Change.
        int after = before;
        if (before == index)
            after = -1;
        else if (before > index)
            after = before - 1;
        if (c.currentIndex() != after)
            c.setCurrentIndex(after);
        if (before > index && reportedIndex_ == before)
            reportedIndex_ = after;
        if (c.isEditable() && c.currentText() != editText)
            c.setEditText(editText);
    }
    stateMayHaveChanged();
}

void PopupMenu::DeleteAllRows()
{
    QComboBox& c = combo("PopupMenu.DeleteAllRows");
    {
        Busy busy(busy_);
        const QString editText = c.isEditable() ? c.currentText() : QString();
        c.clear();
        if (c.isEditable() && c.currentText() != editText)
            c.setEditText(editText);
    }
    stateMayHaveChanged();
}

String PopupMenu::InitialValue() const
{
    CheckUIThread("PopupMenu.InitialValue");
    QComboBox* c = comboBox();
    if (!c)
        return initialValue_;
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return FromQString(items.join(QLatin1Char('\r')));
}

void PopupMenu::setInitialValue(const String& items)
{
    CheckUIThread("PopupMenu.InitialValue");
    initialValue_ = items;
    QComboBox* c = comboBox();
    if (!c)
        return;
    {
        Busy busy(busy_);
        const QString editText = c->isEditable() ? c->currentText() : QString();
        c->clear();
        c->addItems(splitItems(items));
        c->setCurrentIndex(-1);
        if (c->isEditable() && c->currentText() != editText)
            c->setEditText(editText);
    }
    stateMayHaveChanged();
}

String PopupMenu::Text() const
{
    return FromQString(combo("PopupMenu.Text").currentText());
}

// ----------------------------------------------------------------- ComboBox

const ClassTable& ComboBox::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string C = "ComboBox";
        auto* t = RuntimeNewClass(PopupMenu::ClassTable_(), C, 0, 0, 0);
        t->instanceSize = sizeof(ComboBox);
        t->allocate = []() -> Object* { return new ComboBox; };
        t->properties = {
            StoredProperty("UseFocusRing", T::Boolean, C),
            Property<&ComboBox::setAutoComplete, &ComboBox::AutoComplete>("AutoComplete", T::Boolean, C),
        };
        t->events.push_back({"TextChanged", "", nullptr});
        return t;
    }();
    return *table;
}

void ComboBox::prepare(QComboBox& combo)
{
    combo.setEditText(ToQString(text_));
    applyCompleter(combo);
    combo.installEventFilter(new WindowKeys(*this, &signalContext_));
    QObject::connect(&combo, &QComboBox::editTextChanged, &signalContext_,
                     [this](const QString&) { textMayHaveChanged(); });
}

void ComboBox::applyCompleter(QComboBox& combo) const
{
    if (!autoComplete_) {
        combo.setCompleter(nullptr);
        return;
    }
    auto* completer = new QCompleter(combo.model(), &combo);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    combo.setCompleter(completer);
}

// Our rule for TextChanged: raised once for every real change of the text,
// typed or set by code (also by choosing a list item, which sets the text),
// never for setting the text it already has. When a list item is chosen, Qt
// sets the text before it announces the new index, so TextChanged comes
// first and Change second; ListIndex already reads the new item in the
// TextChanged handler. A handler may set the text again: that raises
// TextChanged again, nested, for the new text.
void ComboBox::textMayHaveChanged()
{
    QComboBox* c = comboBox();
    if (busy_ > 0 || !c)
        return;
    const QString now = c->currentText();
    // Text set by code keeps its bytes; typed text comes from the widget.
    if (ToQString(text_) != now)
        text_ = FromQString(now);
    if (text_ == reported_)
        return;
    reported_ = text_;
    raise("TextChanged");
}

void ComboBox::stateMayHaveChanged()
{
    textMayHaveChanged();
    indexMayHaveChanged();
}

String ComboBox::Text() const
{
    constructedWidget("ComboBox.Text");
    return text_;
}

void ComboBox::setText(const String& text)
{
    auto& c = static_cast<QComboBox&>(constructedWidget("ComboBox.Text"));
    if (text == text_)
        return;
    text_ = text;
    // The line edit's signal raises TextChanged at once, also when this runs
    // inside a TextChanged handler.
    c.setEditText(ToQString(text));
    if (text_ != reported_)
        textMayHaveChanged();
}

bool ComboBox::AutoComplete() const
{
    CheckUIThread("ComboBox.AutoComplete");
    return autoComplete_;
}

void ComboBox::setAutoComplete(bool on)
{
    CheckUIThread("ComboBox.AutoComplete");
    autoComplete_ = on;
    if (QComboBox* c = comboBox())
        applyCompleter(*c);
}

} // namespace fw

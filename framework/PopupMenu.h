#pragma once

#include "Control.h"

#include <QObject>

class QComboBox;

namespace fw {

// A list of items of which one is chosen; raises Change when the chosen item
// changes, by the user or by code, and only then.
class PopupMenu : public RectControl {
public:
    static const ClassTable& ClassTable_();

    // The chosen item, -1 for none; another value raises OutOfBoundsException.
    int32_t ListIndex() const;
    void setListIndex(int32_t index);
    int32_t ListCount() const;
    String List(int32_t index) const;
    void AddRow(const String& text);
    void RemoveRow(int32_t index);
    void DeleteAllRows();
    // The items as one text, separated by CR (0x0D); setting it replaces the
    // items and leaves no item chosen.
    String InitialValue() const;
    void setInitialValue(const String& items);
    // The chosen item's text ("" for none).
    virtual String Text() const;

    QComboBox* comboBox() const;

protected:
    QWidget* createWidget() override;
    virtual bool editable() const { return false; }
    // Sets up the new combo box; the widget is not yet the control's.
    virtual void prepare(QComboBox& combo);

    // Raises the events due after the widget's state changed: Change when the
    // chosen item is another than the last one reported (and, for a combo
    // box, TextChanged first when the text is).
    virtual void stateMayHaveChanged();
    void indexMayHaveChanged();

    // Marks an operation of our own: signals are looked at when it is done.
    int busy_ = 0;
    QObject signalContext_;

private:
    QComboBox& combo(const char* operation) const;
    void checkIndex(int32_t index, int32_t count, const char* operation, bool allowNone) const;

    String initialValue_;
    int32_t reportedIndex_ = -1;
};

// A popup menu whose text can also be typed; raises TextChanged whenever its
// text changes and Change when the chosen list item changes.
class ComboBox : public PopupMenu {
public:
    static const ClassTable& ClassTable_();

    String Text() const override;
    void setText(const String& text);

    // False: typing completes nothing from the list.
    bool AutoComplete() const;
    void setAutoComplete(bool on);

protected:
    bool editable() const override { return true; }
    void prepare(QComboBox& combo) override;
    void stateMayHaveChanged() override;

private:
    void textMayHaveChanged();
    void applyCompleter(QComboBox& combo) const;

    String text_; // the text as UTF-8, as set by code or typed
    String reported_; // the text the last TextChanged announced
    bool autoComplete_ = false;
};

} // namespace fw

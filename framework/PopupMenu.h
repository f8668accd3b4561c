#pragma once

#include "Control.h"

class QComboBox;

namespace fw {

// A list of items of which one is chosen; raises Change when the chosen item
// changes.
class PopupMenu : public RectControl {
public:
    static const ClassTable& ClassTable_();

    // The chosen item, -1 for none.
    int32_t ListIndex() const;
    void setListIndex(int32_t index);
    int32_t ListCount() const;
    String List(int32_t index) const;
    void AddRow(const String& text);
    void DeleteAllRows();
    // The items as one text, separated by CR.
    String InitialValue() const;
    void setInitialValue(const String& items);
    // The chosen item's text.
    virtual String Text() const;

    QComboBox* comboBox() const;

protected:
    QWidget* createWidget() override;
    virtual bool editable() const { return false; }
};

// A popup menu whose text can also be typed; raises TextChanged whenever its
// text changes and Change when a list item is chosen.
class ComboBox : public PopupMenu {
public:
    static const ClassTable& ClassTable_();

    String Text() const override;
    void setText(const String& text);

protected:
    bool editable() const override { return true; }
    QWidget* createWidget() override;
};

} // namespace fw

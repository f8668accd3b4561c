#pragma once

#include "Control.h"

#include <memory>

class QListView;

namespace fw {

class Picture;
class ListboxModel;

// A list of rows, each with its text, a stored value and a picture; row 0 on
// top. Drawn by a QListView over a model of its own, with a heading above.
class Listbox : public RectControl {
public:
    static const ClassTable& ClassTable_();
    Listbox();
    ~Listbox() override;

    int32_t ListCount() const;
    // The selected row, -1 for none.
    int32_t ListIndex() const;
    void setListIndex(int32_t row);

    void InsertRow(int32_t row, const String& text, int32_t indent = 0);
    void AddRow(const String& text);
    void RemoveRow(int32_t row);
    void DeleteAllRows();

    // Row access; a row that does not exist raises OutOfBoundsException.
    String List(int32_t row) const;
    Variant RowTag(int32_t row) const;
    void setRowTag(int32_t row, const Variant& value);
    Ref<Picture> RowPicture(int32_t row) const;
    // Setting the picture a row already shows changes nothing and signals nothing.
    void setRowPicture(int32_t row, const Ref<Picture>& picture);

    // The heading: one text per column, separated by tabs.
    String InitialValue() const;
    void setInitialValue(const String& value);
    bool HasHeading() const;
    void setHasHeading(bool on);

    QListView* view() const;

    // Design-time properties with an effect on the view.
    // (Declared in the class table; see Listbox.cpp.)

protected:
    QWidget* createWidget() override;
    void applyFont() override;

private:
    std::unique_ptr<ListboxModel> model_;
    struct Settings;
    std::unique_ptr<Settings> settings_;
};

} // namespace fw

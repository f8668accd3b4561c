#pragma once

#include "Control.h"

#include <QObject>

#include <memory>

class QAbstractItemModel;
class QHeaderView;
class QListView;

namespace fw {

class Picture;
class ListboxModel;

// A list of rows, each with its text, a stored value and a picture; row 0 on
// top. Drawn by a UniformListView over a model of its own, with a heading (a
// QHeaderView on the same model) above it in a container widget. A row keeps
// its text's bytes as given, once; the view draws only as much of a row as
// can show, so a row of 65,507 characters costs no more to draw than a short
// one.
//
// Change rule: Change is raised whenever the selected row changes, by the
// user or by code (ListIndex set, the selected row removed, DeleteAllRows
// with a selection), and only then. The selected row is followed by its
// identity, not its number: inserting or removing other rows shifts
// ListIndex silently, and selecting the row already selected raises nothing.
class Listbox : public RectControl {
public:
    static const ClassTable& ClassTable_();
    Listbox();
    ~Listbox() override;

    int32_t ListCount() const;
    // The selected row, -1 for none (the first selected row when several are).
    int32_t ListIndex() const;
    // -1 clears the selection; a row that does not exist raises
    // OutOfBoundsException.
    void setListIndex(int32_t row);

    // Inserts a row before `row` (0 to ListCount); another row raises
    // OutOfBoundsException. The text is UTF-8; invalid bytes show as U+FFFD.
    void InsertRow(int32_t row, const String& text, int32_t indent = 0);
    void InsertRow(int32_t row, String&& text, int32_t indent = 0);
    void AddRow(const String& text);
    void RemoveRow(int32_t row);
    void DeleteAllRows();

    // Row access; a row that does not exist raises OutOfBoundsException.
    String List(int32_t row) const;
    void setList(int32_t row, const String& text);
    Variant RowTag(int32_t row) const;
    void setRowTag(int32_t row, const Variant& value);
    Ref<Picture> RowPicture(int32_t row) const;
    // Setting the picture a row already shows changes nothing and signals nothing.
    void setRowPicture(int32_t row, const Ref<Picture>& picture);

    // Gives every row whose stored value reads as `text` the picture `match`
    // and every other row `other`, exactly as setting RowPicture row by row
    // from the top would (up to a stored value that has no text, which
    // raises at its row). While the arguments stay those of the last call
    // that completed, only the rows inserted or changed since are visited.
    void MarkRows(const String& text, const Ref<Picture>& match, const Ref<Picture>& other);

    // The heading: its first line, one text per column separated by tabs.
    String InitialValue() const;
    void setInitialValue(const String& value);
    bool HasHeading() const;
    void setHasHeading(bool on);
    int32_t ColumnCount() const;
    void setColumnCount(int32_t count);

    // Design-time properties with an effect on the view.
    bool Border() const;
    void setBorder(bool on);
    bool ScrollBarHorizontal() const;
    void setScrollBarHorizontal(bool on);
    bool ScrollBarVertical() const;
    void setScrollBarVertical(bool on);
    bool AutoHideScrollbars() const;
    void setAutoHideScrollbars(bool on);
    // 0 single selection, 1 multiple.
    int32_t SelectionType() const;
    void setSelectionType(int32_t type);
    bool ColumnsResizable() const;
    void setColumnsResizable(bool on);

    // Qt side, for tests and tools: nil before Constructor.
    QListView* view() const;
    QHeaderView* header() const;
    QAbstractItemModel* model() const;

protected:
    QWidget* createWidget() override;

private:
    ListboxModel& rows(const char* operation) const;
    void checkRow(int32_t row, int32_t count, const char* operation) const;
    void applyScrollBars();
    void applyHeader();
    // Raises Change when the selected row is another than the one last seen.
    void selectionMayHaveChanged();

    std::unique_ptr<ListboxModel> model_;
    struct Settings;
    std::unique_ptr<Settings> settings_;
    QObject signalContext_; // receives the view's signals; goes with the control
};

} // namespace fw

#include "Listbox.h"

#include "Picture.h"
#include "Properties.h"
#include "UniformListView.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <malloc.h>
#include <optional>
#include <vector>

namespace fw {

namespace {

struct Row {
    // The text as given: UTF-8, or any bytes (a datagram's payload). The
    // view decodes what it shows from these; no second copy is kept.
    String text;
    Variant tag;
    Ref<Picture> picture;
    uint64_t id = 0;
    int32_t indent = 0;
};

// The rows in a ring over an array whose size is a power of two: a row in at
// the top and one out at the bottom, which the log does for every datagram,
// move no other row, and finding a row by its number is an add and a mask.
// A row inserted or removed elsewhere moves the rows on its shorter side.
class RowRing {
public:
    size_t size() const { return size_; }
    Row& operator[](size_t i) { return slots_[(head_ + i) & mask_]; }
    const Row& operator[](size_t i) const { return slots_[(head_ + i) & mask_]; }

    void insert(size_t at, Row row)
    {
        if (size_ == slots_.size())
            resize(std::max<size_t>(16, 2 * slots_.size()));
        if (at < size_ - at) {
            head_ = (head_ - 1) & mask_;
            for (size_t i = 0; i < at; ++i)
                (*this)[i] = std::move((*this)[i + 1]);
        } else {
            for (size_t i = size_; i > at; --i)
                (*this)[i] = std::move((*this)[i - 1]);
        }
        (*this)[at] = std::move(row);
        ++size_;
    }

    // Removes the row and gives it back, so that the caller lets go of what
    // it held.
    Row erase(size_t at)
    {
        Row removed = std::move((*this)[at]);
        if (at < size_ - 1 - at) {
            for (size_t i = at; i > 0; --i)
                (*this)[i] = std::move((*this)[i - 1]);
            (*this)[0] = Row();
            head_ = (head_ + 1) & mask_;
        } else {
            for (size_t i = at; i + 1 < size_; ++i)
                (*this)[i] = std::move((*this)[i + 1]);
            (*this)[size_ - 1] = Row();
        }
        --size_;
        if (slots_.size() > 64 && 4 * size_ < slots_.size())
            resize(slots_.size() / 2);
        return removed;
    }

    void clear()
    {
        slots_ = std::vector<Row>();
        head_ = size_ = 0;
        mask_ = 0;
    }

private:
    void resize(size_t capacity)
    {
        std::vector<Row> moved(capacity);
        for (size_t i = 0; i < size_; ++i)
            moved[i] = std::move((*this)[i]);
        slots_ = std::move(moved);
        head_ = 0;
        mask_ = capacity - 1;
    }

    std::vector<Row> slots_;
    size_t head_ = 0;
    size_t size_ = 0;
    size_t mask_ = 0;
};

// A run of rows by number, first to last, that follows its rows as rows are
// inserted and removed around it. Empty when first > last.
class RowSpan {
public:
    bool empty() const { return first_ > last_; }
    int64_t first() const { return first_; }
    int64_t last() const { return last_; }

    void clear() { first_ = 1, last_ = 0; }
    void add(int64_t row)
    {
        if (empty()) {
            first_ = last_ = row;
        } else {
            first_ = std::min(first_, row);
            last_ = std::max(last_, row);
        }
    }
    // The rows from `at` on move down one, and the new row at `at` is in.
    void inserted(int64_t at)
    {
        if (!empty())
            last_ += last_ >= at;
        add(at);
    }
    void removed(int64_t at)
    {
        if (empty() || at > last_)
            return;
        first_ -= first_ > at;
        --last_;
    }

private:
    int64_t first_ = 1;
    int64_t last_ = 0;
};

// Freed memory a list lets go of before the C library is asked to hand it
// back to the system.
constexpr size_t kReleaseThreshold = size_t(1) << 20;

// Hands the C library's free memory back to the system once the current
// event is done: a list that let go of many rows in one go (cleared, or cut
// to a lower limit) does so row by row, and one pass over the heap after
// them is enough.
void ReleaseFreedMemorySoon()
{
#ifdef __GLIBC__
    static bool pending = false;
    if (pending || !QCoreApplication::instance())
        return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        malloc_trim(0);
    });
#endif
}

// Most characters a row shows: no screen is 8,192 device-independent pixels
// wide, and no character that prints is narrower than a pixel.
constexpr qsizetype kShownCharacters = 8192;

// The first `limit` characters of the text as UTF-8 (U+FFFD for bytes that
// aren't), and whether there are more. Decodes a bounded number of bytes: a
// character takes at most four, and whether a byte starts a valid character
// depends on at most the three after it.
QString textPrefix(const String& bytes, qsizetype limit, bool* cut = nullptr)
{
    const size_t window = size_t(limit) * 4 + 4;
    QString text = ToQString(std::string_view(bytes).substr(0, window));
    const bool longer = text.size() > limit;
    if (longer)
        text.truncate(text.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
    if (cut)
        *cut = longer;
    return text;
}

// As much of the text as `limit` characters hold, with an ellipsis where it
// was cut.
QString shortened(const String& bytes, qsizetype limit)
{
    bool cut = false;
    QString text = textPrefix(bytes, limit, &cut);
    if (cut)
        text += QChar(0x2026);
    return text;
}

// How many of the text's first characters it takes to pass `pixels` by a
// good margin, going by each character's own advance: shaping moves glyphs
// together by far less than half of that.
qsizetype charactersPast(const QString& text, const QFontMetrics& metrics, int pixels)
{
    const qint64 wanted = qint64(pixels) * 3 / 2 + 2 * metrics.averageCharWidth();
    qint64 width = 0;
    qsizetype i = 0;
    while (i < text.size() && width <= wanted) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        width += pair ? metrics.horizontalAdvance(text.mid(i, 2)) : metrics.horizontalAdvance(text.at(i));
        i += pair ? 2 : 1;
    }
    return i;
}

// The text as it is drawn in a row `pixels` wide: its characters up to well
// past that width, at most one a pixel (no character that prints is
// narrower), with an ellipsis where it was cut. The style elides it to the
// row as it would the whole text.
QString drawnText(const String& bytes, const QFontMetrics& metrics, int pixels)
{
    bool cut = false;
    QString text = textPrefix(bytes, std::min<qsizetype>(kShownCharacters, qsizetype(pixels) + 1), &cut);
    const qsizetype past = charactersPast(text, metrics, pixels);
    if (past < text.size()) {
        text.truncate(past);
        cut = true;
    }
    if (cut)
        text += QChar(0x2026);
    return text;
}

} // namespace

// The rows of a Listbox. Each row carries an identity (`id`) by which the
// Listbox follows the selected row across inserts and removals.
class ListboxModel : public QAbstractListModel {
    struct Drawing {
        QFontMetrics metrics;
        int pixels;
    };

public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }
    // One column per Listbox column, so that the header shows them all; the
    // list view shows column 0.
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns_;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() != 0)
            return {};
        const Row& row = rows_[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            if (drawing_)
                return drawnText(row.text, drawing_->metrics, drawing_->pixels);
            return ToQString(row.text);
        case Qt::ToolTipRole:
            return shortened(row.text, kShownCharacters);
        case Qt::DecorationRole:
            if (row.picture)
                return row.picture->icon();
            return {};
        default:
            return {};
        }
    }

    // While one lives, the text of a row is only as much of it as can show
    // in a row `pixels` wide (drawnText): the view lays out and elides what
    // it is given, and a row may hold tens of thousands of characters.
    class DrawingScope {
    public:
        DrawingScope(const ListboxModel& model, const QFontMetrics& metrics, int pixels)
            : model_(model), before_(std::move(model.drawing_))
        {
            model_.drawing_.emplace(Drawing{metrics, std::max(1, pixels)});
        }
        ~DrawingScope() { model_.drawing_ = std::move(before_); }
        DrawingScope(const DrawingScope&) = delete;
        DrawingScope& operator=(const DrawingScope&) = delete;

    private:
        const ListboxModel& model_;
        std::optional<Drawing> before_;
    };

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
            return {};
        if (section < headings_.size())
            return headings_.at(section);
        return QString();
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

    // The view's search as the user types (rows whose text starts with what
    // was typed) reads only as much of each row as it compares.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override
    {
        const Qt::MatchFlags kind = flags & Qt::MatchTypeMask;
        if (role != Qt::DisplayRole || kind != Qt::MatchStartsWith || (flags & Qt::MatchRecursive) ||
            !start.isValid() || start.column() != 0)
            return QAbstractListModel::match(start, role, value, hits, flags);
        const QString wanted = value.toString();
        const Qt::CaseSensitivity cs =
            flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        const qsizetype count = qsizetype(rows_.size());
        QModelIndexList found;
        const qsizetype from = start.row();
        const qsizetype stop = flags & Qt::MatchWrap ? from + count : count;
        for (qsizetype i = from; i < stop && (hits < 0 || found.size() < hits); ++i) {
            const qsizetype row = i % count;
            if (textPrefix(rows_[size_t(row)].text, wanted.size() + 1).startsWith(wanted, cs))
                found.append(index(int(row), 0));
        }
        return found;
    }

    size_t size() const { return rows_.size(); }
    const Row& row(size_t i) const { return rows_[i]; }

    void insert(int at, String text, int32_t indent)
    {
        beginInsertRows(QModelIndex(), at, at);
        Row r;
        r.text = std::move(text);
        r.id = nextId_++;
        r.indent = indent;
        hold(r.text.capacity());
        rows_.insert(size_t(at), std::move(r));
        unmarked_.inserted(at);
        endInsertRows();
    }

    void remove(int at)
    {
        beginRemoveRows(QModelIndex(), at, at);
        Row gone = rows_.erase(size_t(at));
        unmarked_.removed(at);
        letGo(gone.text.capacity());
        endRemoveRows();
    }

    void clear()
    {
        beginResetModel();
        rows_.clear();
        unmarked_.clear();
        letGo(heldBytes_);
        endResetModel();
    }

    void setText(int at, const String& bytes)
    {
        Row& r = rows_[size_t(at)];
        if (r.text == bytes)
            return;
        letGo(r.text.capacity());
        r.text = bytes;
        hold(r.text.capacity());
        const QModelIndex i = index(at, 0);
        emit dataChanged(i, i, displayRoles());
    }

    void setTag(int at, const Variant& value)
    {
        Row& r = rows_[size_t(at)];
        r.tag = value;
        unmarked_.add(at);
    }

    void setPicture(int at, const Ref<Picture>& picture)
    {
        showPicture(at, picture);
        unmarked_.add(at);
    }

    // Every row whose stored value reads as `key` shows `match`, every other
    // row `other`, as a pass over all rows in order would leave them. While
    // the arguments stay those of the last pass that completed, only the rows
    // inserted or changed since are looked at.
    void markRows(const String& key, const Ref<Picture>& match, const Ref<Picture>& other)
    {
        const bool same = marked_ && markKey_ == key && markMatch_ == match && markOther_ == other;
        // Until this pass completes: a value that can't be read as text fails
        // it at its row, as a pass over every row would, and the next pass
        // then goes over every row again.
        marked_ = false;
        int64_t first = 0;
        int64_t last = int64_t(rows_.size()) - 1;
        if (same) {
            first = unmarked_.first();
            last = std::min(unmarked_.last(), last);
        }
        for (int64_t i = first; i <= last; ++i) {
            const bool equal = rows_[size_t(i)].tag.textEquals(key);
            showPicture(int(i), equal ? match : other);
        }
        unmarked_.clear();
        marked_ = true;
        if (!same) {
            markKey_ = key;
            markMatch_ = match;
            markOther_ = other;
        }
    }

    void setHeadings(const QString& line)
    {
        headings_ = line.split(QLatin1Char('\t'));
        if (columns_ > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
    }

    void setColumns(int count)
    {
        if (count > columns_) {
            beginInsertColumns(QModelIndex(), columns_, count - 1);
            columns_ = count;
            endInsertColumns();
        } else if (count < columns_) {
            beginRemoveColumns(QModelIndex(), count, columns_ - 1);
            columns_ = count;
            endRemoveColumns();
        }
    }
    int columns() const { return columns_; }

private:
    static const QList<int>& decorationRoles()
    {
        static const QList<int> roles{Qt::DecorationRole};
        return roles;
    }
    static const QList<int>& displayRoles()
    {
        static const QList<int> roles{Qt::DisplayRole, Qt::ToolTipRole};
        return roles;
    }

    // Nothing happens, and nothing is signalled, when the row already shows
    // this picture.
    void showPicture(int at, const Ref<Picture>& picture)
    {
        Row& r = rows_[size_t(at)];
        if (r.picture == picture)
            return;
        r.picture = picture;
        const QModelIndex i = index(at, 0);
        emit dataChanged(i, i, decorationRoles());
    }

    void hold(size_t bytes)
    {
        heldBytes_ += bytes;
        mostHeldBytes_ = std::max(mostHeldBytes_, heldBytes_);
    }
    // The C library keeps memory that is freed for its own reuse; once the
    // rows hold much less than they did, it is asked to hand it back.
    void letGo(size_t bytes)
    {
        heldBytes_ -= std::min(heldBytes_, bytes);
        if (mostHeldBytes_ - heldBytes_ >= kReleaseThreshold) {
            ReleaseFreedMemorySoon();
            mostHeldBytes_ = heldBytes_;
        }
    }

    RowRing rows_;
    QStringList headings_;
    int columns_ = 1;
    uint64_t nextId_ = 1;

    // The last pass of markRows, and the rows changed since it.
    bool marked_ = false;
    String markKey_;
    Ref<Picture> markMatch_;
    Ref<Picture> markOther_;
    RowSpan unmarked_;

    mutable std::optional<Drawing> drawing_;

    // Text bytes the rows hold, and the most they held since memory was
    // last handed back.
    size_t heldBytes_ = 0;
    size_t mostHeldBytes_ = 0;
};

struct Listbox::Settings {
    QPointer<QFrame> frame;
    QPointer<QListView> view;
    QPointer<QHeaderView> header;

    String initialValue;
    bool hasHeading = false;
    int32_t columnCount = 1;
    bool border = true;
    bool scrollBarHorizontal = false;
    bool scrollBarVertical = true;
    bool autoHideScrollbars = true;
    int32_t selectionType = 0;
    bool columnsResizable = false;

    // The row the last Change reported (0: none), and how deep we are in an
    // operation of our own, during which the view's signals raise nothing.
    uint64_t reportedId = 0;
    int busy = 0;
};

namespace {

int selectedRow(const QListView* view)
{
    const QItemSelectionModel* sm = view ? view->selectionModel() : nullptr;
    if (!sm || !sm->hasSelection())
        return -1;
    int row = -1;
    for (const QItemSelectionRange& range : sm->selection()) {
        if (range.isValid() && (row < 0 || range.top() < row))
            row = range.top();
    }
    return row;
}

// A heading no taller than its text: a QHeaderView's own least size is that
// of a scroll area, several lines high, and the list's layout would keep it.
class ListboxHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Draws a row, and measures it, from only as much of its text as can show:
// the view has no horizontal scrolling, so no more than the viewport is wide.
class ListboxDelegate : public QStyledItemDelegate {
public:
    ListboxDelegate(const ListboxModel& model, QListView* view)
        : QStyledItemDelegate(view), model_(model), view_(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ListboxModel::DrawingScope scope(model_, option.fontMetrics, drawableWidth());
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ListboxModel::DrawingScope scope(model_, option.fontMetrics, drawableWidth());
        return QStyledItemDelegate::sizeHint(option, index);
    }

private:
    int drawableWidth() const
    {
        if (view_->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return int(kShownCharacters);
        return view_->viewport()->width();
    }

    const ListboxModel& model_;
    QListView* view_;
};

QString firstLine(const String& text)
{
    const QString all = ToQString(text);
    const qsizetype end = all.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? all : all.left(end);
}

} // namespace

const ClassTable& Listbox::ClassTable_()
{
    static const ClassTable* table = [] {
        using T = PropertyType;
        const std::string L = "Listbox";
        auto* t = RuntimeNewClass(RectControl::ClassTable_(), L, 0, 0, 0);
        t->instanceSize = sizeof(Listbox);
        t->allocate = []() -> Object* { return new Listbox; };
        t->properties = {
            Property<&Listbox::setBorder, &Listbox::Border>("Border", T::Boolean, L),
            Property<&Listbox::setColumnCount, &Listbox::ColumnCount>("ColumnCount", T::Integer, L),
            StoredProperty("ColumnWidths", T::String, L),
            Property<&Listbox::setHasHeading, &Listbox::HasHeading>("HasHeading", T::Boolean, L),
            StoredProperty("UseFocusRing", T::Boolean, L),
            Property<&Listbox::setInitialValue, &Listbox::InitialValue>("InitialValue", T::String, L),
            StoredProperty("HeadingIndex", T::Integer, L),
            Property<&Listbox::setScrollBarHorizontal, &Listbox::ScrollBarHorizontal>("ScrollBarHorizontal",
                                                                                      T::Boolean, L),
            Property<&Listbox::setScrollBarVertical, &Listbox::ScrollBarVertical>("ScrollBarVertical",
                                                                                  T::Boolean, L),
            StoredProperty("GridLinesHorizontal", T::Integer, L),
            StoredProperty("GridLinesVertical", T::Integer, L),
            StoredProperty("DefaultRowHeight", T::Integer, L),
            StoredProperty("ShowDropIndicator", T::Boolean, L),
            StoredProperty("_ScrollWidth", T::Integer, L, /*hidden=*/true),
            StoredProperty("_ScrollOffset", T::Integer, L, /*hidden=*/true),
        };
        DeclareFontProperties(*t, L);
        for (PropertyDecl p : {
                 StoredProperty("Hierarchical", T::Boolean, L),
                 StoredProperty("EnableDrag", T::Boolean, L),
                 StoredProperty("EnableDragReorder", T::Boolean, L),
                 StoredProperty("RequiresSelection", T::Boolean, L),
                 Property<&Listbox::setSelectionType, &Listbox::SelectionType>("SelectionType", T::Integer,
                                                                               L),
                 Property<&Listbox::setColumnsResizable, &Listbox::ColumnsResizable>("ColumnsResizable",
                                                                                     T::Boolean, L),
                 Property<&Listbox::setAutoHideScrollbars, &Listbox::AutoHideScrollbars>("AutoHideScrollbars",
                                                                                         T::Boolean, L),
                 StoredProperty("DataSource", T::String, L),
                 StoredProperty("DataField", T::String, L),
             })
            t->properties.push_back(std::move(p));
        t->events.push_back({"Change", "", nullptr});
        return t;
    }();
    return *table;
}

Listbox::Listbox() : model_(std::make_unique<ListboxModel>()), settings_(std::make_unique<Settings>())
{
}

Listbox::~Listbox() = default;

QWidget* Listbox::createWidget()
{
    Settings& s = *settings_;
    auto* frame = new QFrame;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new ListboxHeader(Qt::Horizontal, frame);
    header->setModel(model_.get());
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setFocusPolicy(Qt::NoFocus);

    auto* view = new UniformListView(frame);
    view->setModel(model_.get());
    view->setItemDelegate(new ListboxDelegate(*model_, view));
    view->setUniformItemSizes(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setIconSize(QSize(16, 16));
    view->setFrameShape(QFrame::NoFrame);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setDragEnabled(false);

    layout->addWidget(header);
    layout->addWidget(view, 1);
    frame->setFocusProxy(view);

    s.frame = frame;
    s.view = view;
    s.header = header;

    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, &signalContext_,
                     [this] { selectionMayHaveChanged(); });
    QObject::connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, header, &QHeaderView::setOffset);

    frame->setFrameShape(s.border ? QFrame::StyledPanel : QFrame::NoFrame);
    model_->setColumns(std::max(1, s.columnCount));
    model_->setHeadings(firstLine(s.initialValue));
    applyHeader();
    applyScrollBars();
    view->setSelectionMode(s.selectionType == 1 ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
    return frame;
}

QListView* Listbox::view() const
{
    return settings_->view;
}

QHeaderView* Listbox::header() const
{
    return settings_->header;
}

QAbstractItemModel* Listbox::model() const
{
    return model_.get();
}

ListboxModel& Listbox::rows(const char* operation) const
{
    constructedWidget(operation);
    return *model_;
}

namespace {

[[noreturn, gnu::noinline]] void noSuchRow(int32_t row, int32_t count, const char* operation)
{
    throw OutOfBoundsException("OutOfBoundsException: " + std::string(operation) + ": row " +
                               std::to_string(row) + " does not exist (ListCount " + std::to_string(count) +
                               ")");
}

} // namespace

void Listbox::checkRow(int32_t row, int32_t count, const char* operation) const
{
    if (row < 0 || row >= count) [[unlikely]]
        noSuchRow(row, count, operation);
}

// Our rule for Change: it follows the selected row by identity. Any change of
// which row is selected raises it once, whether the user or code made it;
// operations of our own (insert, remove, delete all, ListIndex set) look at
// the selection once, when they are done, so a handler always sees a
// consistent list. Rows inserted or removed around the selected row shift
// ListIndex without a Change.
void Listbox::selectionMayHaveChanged()
{
    Settings& s = *settings_;
    if (s.busy > 0 || !s.view)
        return;
    const int row = selectedRow(s.view);
    const uint64_t id = row < 0 ? 0 : model_->row(size_t(row)).id;
    if (id == s.reportedId)
        return;
    s.reportedId = id;
    raise("Change");
}

int32_t Listbox::ListCount() const
{
    return int32_t(rows("Listbox.ListCount").size());
}

int32_t Listbox::ListIndex() const
{
    rows("Listbox.ListIndex");
    return selectedRow(settings_->view);
}

void Listbox::setListIndex(int32_t row)
{
    ListboxModel& m = rows("Listbox.ListIndex");
    const int32_t count = int32_t(m.size());
    if (row < -1 || row >= count)
        throw OutOfBoundsException("OutOfBoundsException: Listbox.ListIndex: row " + std::to_string(row) +
                                   " does not exist (ListCount " + std::to_string(count) + ")");
    {
        Busy busy(settings_->busy);
        QItemSelectionModel* sm = settings_->view->selectionModel();
        if (row < 0) {
            if (sm->hasSelection() || sm->currentIndex().isValid())
                sm->clear();
        } else {
            sm->setCurrentIndex(m.index(row, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    selectionMayHaveChanged();
}

void Listbox::InsertRow(int32_t row, const String& text, int32_t indent)
{
    InsertRow(row, String(text), indent);
}

void Listbox::InsertRow(int32_t row, String&& text, int32_t indent)
{
    ListboxModel& m = rows("Listbox.InsertRow");
    const int32_t count = int32_t(m.size());
    if (row < 0 || row > count)
        throw OutOfBoundsException("OutOfBoundsException: Listbox.InsertRow: row " + std::to_string(row) +
                                   " is not a place to insert (ListCount " + std::to_string(count) + ")");
    {
        Busy busy(settings_->busy);
        m.insert(row, std::move(text), indent);
    }
    selectionMayHaveChanged();
}

void Listbox::AddRow(const String& text)
{
    ListboxModel& m = rows("Listbox.AddRow");
    {
        Busy busy(settings_->busy);
        m.insert(int(m.size()), text, 0);
    }
    selectionMayHaveChanged();
}

void Listbox::RemoveRow(int32_t row)
{
    ListboxModel& m = rows("Listbox.RemoveRow");
    checkRow(row, int32_t(m.size()), "Listbox.RemoveRow");
    {
        Busy busy(settings_->busy);
        // In single selection a view moves the current row, and with it the
        // selection, to a neighbour of a removed current row: take the
        // current row off it first so that the selection just goes.
        QItemSelectionModel* sm = settings_->view->selectionModel();
        if (sm->currentIndex().isValid() && sm->currentIndex().row() == row)
            sm->clearCurrentIndex();
        m.remove(row);
    }
    selectionMayHaveChanged();
}

void Listbox::DeleteAllRows()
{
    ListboxModel& m = rows("Listbox.DeleteAllRows");
    {
        Busy busy(settings_->busy);
        m.clear();
    }
    selectionMayHaveChanged();
}

String Listbox::List(int32_t row) const
{
    const ListboxModel& m = rows("Listbox.List");
    checkRow(row, int32_t(m.size()), "Listbox.List");
    return m.row(size_t(row)).text;
}

void Listbox::setList(int32_t row, const String& text)
{
    ListboxModel& m = rows("Listbox.List");
    checkRow(row, int32_t(m.size()), "Listbox.List");
    m.setText(row, text);
}

Variant Listbox::RowTag(int32_t row) const
{
    const ListboxModel& m = rows("Listbox.RowTag");
    checkRow(row, int32_t(m.size()), "Listbox.RowTag");
    return m.row(size_t(row)).tag;
}

void Listbox::setRowTag(int32_t row, const Variant& value)
{
    ListboxModel& m = rows("Listbox.RowTag");
    checkRow(row, int32_t(m.size()), "Listbox.RowTag");
    m.setTag(row, value);
}

Ref<Picture> Listbox::RowPicture(int32_t row) const
{
    const ListboxModel& m = rows("Listbox.RowPicture");
    checkRow(row, int32_t(m.size()), "Listbox.RowPicture");
    return m.row(size_t(row)).picture;
}

void Listbox::setRowPicture(int32_t row, const Ref<Picture>& picture)
{
    ListboxModel& m = rows("Listbox.RowPicture");
    checkRow(row, int32_t(m.size()), "Listbox.RowPicture");
    m.setPicture(row, picture);
}

void Listbox::MarkRows(const String& text, const Ref<Picture>& match, const Ref<Picture>& other)
{
    rows("Listbox.MarkRows").markRows(text, match, other);
}

String Listbox::InitialValue() const
{
    CheckUIThread("Listbox.InitialValue");
    return settings_->initialValue;
}

void Listbox::setInitialValue(const String& value)
{
    CheckUIThread("Listbox.InitialValue");
    settings_->initialValue = value;
    model_->setHeadings(firstLine(value));
}

bool Listbox::HasHeading() const
{
    CheckUIThread("Listbox.HasHeading");
    return settings_->hasHeading;
}

void Listbox::setHasHeading(bool on)
{
    CheckUIThread("Listbox.HasHeading");
    settings_->hasHeading = on;
    applyHeader();
}

int32_t Listbox::ColumnCount() const
{
    CheckUIThread("Listbox.ColumnCount");
    return settings_->columnCount;
}

void Listbox::setColumnCount(int32_t count)
{
    CheckUIThread("Listbox.ColumnCount");
    settings_->columnCount = std::clamp(count, 1, 256);
    model_->setColumns(settings_->columnCount);
    applyHeader();
}

void Listbox::applyHeader()
{
    QHeaderView* header = settings_->header;
    if (!header)
        return;
    header->setVisible(settings_->hasHeading);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(settings_->columnsResizable ? QHeaderView::Interactive
                                                             : QHeaderView::Stretch);
}

bool Listbox::Border() const
{
    CheckUIThread("Listbox.Border");
    return settings_->border;
}

void Listbox::setBorder(bool on)
{
    CheckUIThread("Listbox.Border");
    settings_->border = on;
    if (settings_->frame)
        settings_->frame->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

bool Listbox::ScrollBarHorizontal() const
{
    CheckUIThread("Listbox.ScrollBarHorizontal");
    return settings_->scrollBarHorizontal;
}

void Listbox::setScrollBarHorizontal(bool on)
{
    CheckUIThread("Listbox.ScrollBarHorizontal");
    settings_->scrollBarHorizontal = on;
    applyScrollBars();
}

bool Listbox::ScrollBarVertical() const
{
    CheckUIThread("Listbox.ScrollBarVertical");
    return settings_->scrollBarVertical;
}

void Listbox::setScrollBarVertical(bool on)
{
    CheckUIThread("Listbox.ScrollBarVertical");
    settings_->scrollBarVertical = on;
    applyScrollBars();
}

bool Listbox::AutoHideScrollbars() const
{
    CheckUIThread("Listbox.AutoHideScrollbars");
    return settings_->autoHideScrollbars;
}

void Listbox::setAutoHideScrollbars(bool on)
{
    CheckUIThread("Listbox.AutoHideScrollbars");
    settings_->autoHideScrollbars = on;
    applyScrollBars();
}

void Listbox::applyScrollBars()
{
    QListView* view = settings_->view;
    if (!view)
        return;
    auto policy = [this](bool shown) {
        if (!shown)
            return Qt::ScrollBarAlwaysOff;
        return settings_->autoHideScrollbars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    };
    view->setHorizontalScrollBarPolicy(policy(settings_->scrollBarHorizontal));
    view->setVerticalScrollBarPolicy(policy(settings_->scrollBarVertical));
}

int32_t Listbox::SelectionType() const
{
    CheckUIThread("Listbox.SelectionType");
    return settings_->selectionType;
}

void Listbox::setSelectionType(int32_t type)
{
    CheckUIThread("Listbox.SelectionType");
    settings_->selectionType = type;
    if (settings_->view)
        settings_->view->setSelectionMode(type == 1 ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
}

bool Listbox::ColumnsResizable() const
{
    CheckUIThread("Listbox.ColumnsResizable");
    return settings_->columnsResizable;
}

void Listbox::setColumnsResizable(bool on)
{
    CheckUIThread("Listbox.ColumnsResizable");
    settings_->columnsResizable = on;
    applyHeader();
}

} // namespace fw

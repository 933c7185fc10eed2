// SPDX-License-Identifier: GPL-3.0-or-later
// The list box: its entries and records, selection, geometry by arithmetic,
// mouse and keys.
#include "platform/controls/list_box.h"

#include "platform/controls/list_box_accessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace belvora::controls {

// ---------------------------------------------------------------- the entries

namespace detail {

void populate(void* start, std::size_t bytes) noexcept
{
#ifdef __linux__
    // Whole pages only: the first and last may be shared with other memory.
    static const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) / page * page;
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) / page * page;
    if (to <= from)
        return;
    // Older kernels answer EINVAL: the pages then fault in as before.
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(start)
    Q_UNUSED(bytes)
#endif
}

namespace {

std::size_t chunkBytes = 0;
std::size_t chunkBytesPeak = 0;

} // namespace

void chunkTaken(void* start, std::size_t bytes) noexcept
{
    chunkBytes += bytes;
    if (chunkBytes <= chunkBytesPeak)
        return;
    chunkBytesPeak = chunkBytes;
    if (start)
        populate(start, bytes);
}

void chunkReturned(std::size_t bytes) noexcept
{
    chunkBytes -= bytes;
}

int EntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant EntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
        return text(index.row());
    return {};
}

Qt::ItemFlags EntryModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void EntryModel::append(const QString& text)
{
    if (bulk_) {
        texts_.push_back(text);
        return;
    }
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    texts_.push_back(text);
    endInsertRows();
}

void EntryModel::setText(int row, const QString& text)
{
    texts_[static_cast<std::size_t>(row)] = text;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, { Qt::DisplayRole });
}

void EntryModel::remove(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    texts_.erase(texts_.begin() + row);
    if (records)
        records->erase(static_cast<std::size_t>(row));
    endRemoveRows();
}

void EntryModel::clear()
{
    beginResetModel();
    texts_.clear();
    records.reset();
    endResetModel();
}

void EntryModel::beginBulk()
{
    beginResetModel();
    bulk_ = true;
}

void EntryModel::endBulk()
{
    bulk_ = false;
    endResetModel();
}

} // namespace detail

// ---------------------------------------------------------------- the list

namespace {

// The lowest row of a selection, or -1 when it is empty.
int firstRow(const QItemSelection& selection)
{
    int first = -1;
    for (const QItemSelectionRange& range : selection) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

} // namespace

ListBox::ListBox(QWidget* parent)
    : QAbstractItemView(parent)
    , model_(new detail::EntryModel(this))
{
    // Assistive technology sees a list with its entries as items.
    static const bool accessible = [] {
        QAccessible::installFactory(&ListBoxAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setModel(model_);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A text wider than the list is cut at its edge, not shortened with an
    // ellipsis.
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The scroll range follows the number of entries at once, so that a new
    // last entry can be scrolled to and removing entries never leaves the
    // list scrolled past its end.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { updateScrollRange(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        heldTop_ = -1;
        updateScrollRange();
    });
    // The user's own scrolling ends a scroll to the top that holds.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { heldTop_ = -1; });
}

ListBox::~ListBox() = default;

void ListBox::setItemHeight(int pixels)
{
    itemHeight_ = std::max(1, pixels);
    updateGeometries();
    viewport()->update();
}

void ListBox::addEntry(const QString& text)
{
    Q_ASSERT(!model_->records);
    model_->append(text);
}

void ListBox::commitEntry(const QString& text)
{
    // The text first: when there is no memory for it, the entry is not
    // made and its record stays in the room.
    model_->append(text);
    model_->records->takeFromRoom();
}

void ListBox::replaceText(int index, const QString& text)
{
    model_->setText(index, text);
    accessibility::entryTextChanged(this, index);
    selectionModel()->select(entryIndex(index), QItemSelectionModel::Deselect);
}

void ListBox::removeEntry(int index)
{
    model_->remove(index);
}

void ListBox::clear()
{
    model_->clear();
}

int ListBox::firstSelected() const
{
    return firstRow(selectionModel()->selection());
}

bool ListBox::hasSelection() const
{
    return selectionModel()->hasSelection();
}

bool ListBox::isEntrySelected(int index) const
{
    return selectionModel()->isSelected(entryIndex(index));
}

void ListBox::setEntrySelected(int index, bool selected)
{
    selectionModel()->select(entryIndex(index), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void ListBox::deselectAll()
{
    clearSelection();
}

int ListBox::selectEntriesWithText(const QString& text)
{
    // One pass; a run of equal entries becomes one range.
    QItemSelection selection;
    int runStart = -1;
    int last = -1;
    for (int row = 0; row <= count(); ++row) {
        const bool equal = row < count() && model_->text(row) == text;
        if (equal && runStart < 0)
            runStart = row;
        if (!equal && runStart >= 0) {
            selection.select(entryIndex(runStart), entryIndex(row - 1));
            last = row - 1;
            runStart = -1;
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    return last;
}

int ListBox::currentEntry() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ListBox::setCurrentEntry(int index)
{
    if (index < 0 || index >= count())
        return;
    // The view's own setCurrentIndex, with a command that selects nothing,
    // also makes the entry the anchor of a Shift range. It would scroll the
    // entry into view: the program scrolls where it wants itself.
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    currentOnly_ = true;
    setCurrentIndex(entryIndex(index));
    currentOnly_ = false;
    setAutoScroll(scrolls);
}

void ListBox::ensureCurrentEntry()
{
    if (count() == 0 || currentEntry() >= 0)
        return;
    const int selected = firstSelected();
    setCurrentEntry(selected >= 0 ? selected : 0);
}

bool ListBox::clickEntryAsUser(int index)
{
    if (index < 0 || index >= count() || selectionMode() == QAbstractItemView::NoSelection || !assistiveAllowed())
        return false;
    heldTop_ = -1;
    selectAlone(index);
    emit userClicked();
    return true;
}

bool ListBox::toggleEntryAsUser(int index)
{
    // An entry not selected is clicked; a selected one, where the list
    // selects more than one, is Ctrl+Space.
    if (index < 0 || index >= count() || !isEntrySelected(index)
        || (selectionMode() != QAbstractItemView::ExtendedSelection
            && selectionMode() != QAbstractItemView::MultiSelection))
        return clickEntryAsUser(index);
    if (!assistiveAllowed())
        return false;
    heldTop_ = -1;
    setCurrentEntry(index);
    selectionModel()->select(entryIndex(index), QItemSelectionModel::Toggle);
    emit userClicked();
    return true;
}

bool ListBox::focusEntryAsUser(int index)
{
    if (index < 0 || index >= count() || !assistiveAllowed())
        return false;
    heldTop_ = -1;
    setFocus(Qt::OtherFocusReason);
    setCurrentEntry(index);
    scrollTo(entryIndex(index));
    return true;
}

void ListBox::scrollToTop(int index)
{
    if (index < 0 || index >= count())
        return;
    // The range from the entries as they are now, not as a layout still
    // posted would leave it.
    executeDelayedItemsLayout();
    updateScrollRange();
    heldTop_ = -1;
    scrollTo(entryIndex(index), QAbstractItemView::PositionAtTop);
    heldTop_ = index;
}

void ListBox::showEntry(int index)
{
    if (index < 0 || index >= count())
        return;
    executeDelayedItemsLayout();
    updateScrollRange();
    heldTop_ = -1;
    scrollTo(entryIndex(index), QAbstractItemView::EnsureVisible);
}

int ListBox::entryAt(const QPoint& point) const
{
    const QModelIndex at = indexAt(point);
    return at.isValid() ? at.row() : -1;
}

// ---------------------------------------------------------------- geometry

int ListBox::visibleEntries() const
{
    return std::max(1, viewport()->height() / itemHeight_);
}

int ListBox::rowAtY(int y) const
{
    // Rounds down also above the viewport, where y is negative.
    const int step = y >= 0 ? y / itemHeight_ : -((-y + itemHeight_ - 1) / itemHeight_);
    return verticalScrollBar()->value() + step;
}

QRect ListBox::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model_)
        return {};
    const int y = (index.row() - verticalScrollBar()->value()) * itemHeight_;
    return { 0, y, viewport()->width(), itemHeight_ };
}

void ListBox::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    // While a scroll to the top holds, only another one moves the list.
    if (!index.isValid() || heldTop_ >= 0)
        return;
    const int row = index.row();
    const int top = verticalScrollBar()->value();
    const int visible = visibleEntries();
    int wanted = top;
    switch (hint) {
    case EnsureVisible:
        if (row < top)
            wanted = row;
        else if (row >= top + visible)
            wanted = row - visible + 1;
        break;
    case PositionAtTop:
        wanted = row;
        break;
    case PositionAtBottom:
        wanted = row - visible + 1;
        break;
    case PositionAtCenter:
        wanted = row - visible / 2;
        break;
    }
    // The scroll bar keeps the value within its range.
    verticalScrollBar()->setValue(wanted);
}

QModelIndex ListBox::indexAt(const QPoint& point) const
{
    // Above the viewport is the entry scrolled out there: dragging up past
    // the top selects on and scrolls.
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAtY(point.y());
    return row >= 0 && row < count() ? entryIndex(row) : QModelIndex();
}

QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/)
{
    const int last = count() - 1;
    if (last < 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return entryIndex(0);
    const int row = current.row();
    const int page = std::max(1, visibleEntries() - 1);
    int next = row;
    switch (action) {
    // One column: Left and Right move as Up and Down.
    case MoveUp:
    case MoveLeft:
    case MovePrevious:
        next = row - 1;
        break;
    case MoveDown:
    case MoveRight:
    case MoveNext:
        next = row + 1;
        break;
    case MovePageUp:
        next = row - page;
        break;
    case MovePageDown:
        next = row + page;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = last;
        break;
    }
    return entryIndex(std::clamp(next, 0, last));
}

int ListBox::horizontalOffset() const
{
    return 0;
}

int ListBox::verticalOffset() const
{
    return verticalScrollBar()->value() * itemHeight_;
}

bool ListBox::isIndexHidden(const QModelIndex& /*index*/) const
{
    return false;
}

void ListBox::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    // Not QRect::normalized(), which moves the edges of a rectangle drawn
    // upwards in by a pixel and would lose the entry whose last pixel was
    // clicked.
    const int first = std::max(0, rowAtY(std::min(rect.top(), rect.bottom())));
    const int last = std::min(count() - 1, rowAtY(std::max(rect.top(), rect.bottom())));
    QItemSelection selection;
    if (first <= last)
        selection.select(entryIndex(first), entryIndex(last));
    selectionModel()->select(selection, command);
}

QRegion ListBox::visualRegionForSelection(const QItemSelection& selection) const
{
    const int top = verticalScrollBar()->value();
    const int bottom = top + visibleEntries(); // a partly shown entry below too
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid() || range.model() != model_)
            continue;
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last)
            region += QRect(0, (first - top) * itemHeight_, viewport()->width(), (last - first + 1) * itemHeight_);
    }
    return region;
}

void ListBox::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int visible = visibleEntries();
    bar->setSingleStep(1);
    bar->setPageStep(visible);
    bar->setRange(0, std::max(0, count() - visible));
    if (heldTop_ >= count())
        heldTop_ = -1;
    if (heldTop_ >= 0)
        bar->setValue(heldTop_);
}

void ListBox::updateGeometries()
{
    updateScrollRange();
    QAbstractItemView::updateGeometries();
}

void ListBox::rowsInserted(const QModelIndex& parent, int first, int last)
{
    QAbstractItemView::rowsInserted(parent, first, last);
    updateScrollRange();
}

void ListBox::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    viewport()->update();
}

void ListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void ListBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State state = option.state;
    option.palette.setCurrentColorGroup((state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled);
    const QModelIndex current = currentIndex();
    const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QRect area = event->rect();
    const int first = std::max(0, rowAtY(area.top()));
    const int last = std::min(count() - 1, rowAtY(area.bottom()));
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = entryIndex(row);
        option.rect = visualRect(index);
        option.state = state;
        if (selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (focused && index == current)
            option.state |= QStyle::State_HasFocus;
        itemDelegate()->paint(&painter, option, index);
    }
}

// ---------------------------------------------------------------- assistive technology

void ListBox::focusInEvent(QFocusEvent* event)
{
    // A list that takes the focus names the entry the user is on: there is
    // always one while the list has entries, the selected one if the
    // program chose none.
    ensureCurrentEntry();
    QAbstractItemView::focusInEvent(event);
    // Qt tells of the list's own focus after this event, naming the list
    // alone; that notice is held back, and the current entry's comes after
    // it.
    if (!QAccessible::isActive() || currentEntry() < 0)
        return;
    if (!holdingFocusNotice_)
        QMetaObject::invokeMethod(
            this,
            [this] {
                holdingFocusNotice_ = false;
                accessibility::entryFocused(this, currentEntry());
            },
            Qt::QueuedConnection);
    holdingFocusNotice_ = true;
}

void ListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (current.isValid())
        accessibility::entryFocused(this, current.row());
}

void ListBox::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    selectionTouched_ = true;
    // The first entry of each change stands for it: a range selected at once
    // is one notice, not one per entry.
    accessibility::selectionChanged(this, firstRow(selected), firstRow(deselected));
}

// ---------------------------------------------------------------- user input

void ListBox::wheelEvent(QWheelEvent* event)
{
    heldTop_ = -1;
    QAbstractItemView::wheelEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    heldTop_ = -1;
    // The right button opens the popup menu and leaves the selection alone;
    // so does a press on the empty space below the entries.
    if (event->button() == Qt::LeftButton)
        pressedOnEntry_ = indexAt(event->position().toPoint()).isValid();
    if (event->button() != Qt::LeftButton || !pressedOnEntry_) {
        event->accept();
        return;
    }
    QAbstractItemView::mousePressEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging selects only after a press on an entry, which fires on release.
    if ((event->buttons() & Qt::LeftButton) && !pressedOnEntry_) {
        event->accept();
        return;
    }
    QAbstractItemView::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedOnEntry_) {
        event->accept();
        return;
    }
    QAbstractItemView::mouseReleaseEvent(event);
    pressedOnEntry_ = false;
    emit userClicked();
}

namespace {

bool isMoveKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool isTyped(const QString& text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c.isSurrogate(); });
}

// A pause this long starts a new type-ahead prefix.
constexpr qint64 typeAheadPauseMs = 500;

} // namespace

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    const int currentBefore = currentEntry();
    heldTop_ = -1;
    selectionTouched_ = false;
    typedAhead_ = false;
    if ((modifiers & (Qt::AltModifier | Qt::MetaModifier)) != 0) {
        event->ignore();
        return;
    }
    if (isMoveKey(key)) {
        // The view selects as the modifiers say: alone, a range with Shift,
        // nothing with Ctrl.
        QAbstractItemView::keyPressEvent(event);
    } else if (key == Qt::Key_Space && modifiers == Qt::ControlModifier
        && selectionMode() == QAbstractItemView::ExtendedSelection) {
        if (currentBefore >= 0)
            selectionModel()->select(entryIndex(currentBefore), QItemSelectionModel::Toggle);
    } else if (key == Qt::Key_Space && modifiers == Qt::NoModifier) {
        if (currentBefore >= 0)
            selectAlone(currentBefore);
        // A blank also goes on with a name being typed.
        keyboardSearch(event->text());
    } else if ((modifiers & Qt::ControlModifier) == 0 && key != Qt::Key_Space && isTyped(event->text())) {
        keyboardSearch(event->text());
    } else {
        event->ignore();
        return;
    }
    event->accept();
    if (count() > 0 && (selectionTouched_ || typedAhead_ || currentEntry() != currentBefore))
        emit userClicked();
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    if (currentOnly_)
        return QItemSelectionModel::NoUpdate;
    if (selectingAlone_)
        return QItemSelectionModel::ClearAndSelect;
    return QAbstractItemView::selectionCommand(index, event);
}

void ListBox::selectAlone(int index)
{
    // The view takes the anchor of a Shift range from a current entry set
    // with a command that clears and selects.
    selectingAlone_ = true;
    setCurrentIndex(entryIndex(index));
    selectingAlone_ = false;
}

void ListBox::keyboardSearch(const QString& search)
{
    if (search.isEmpty())
        return;
    if (!typedAt_.isValid() || typedAt_.elapsed() >= typeAheadPauseMs)
        typed_.clear();
    typedAt_.start();
    typed_ += search;
    if (count() == 0)
        return;
    // Every character typed, a repeated one too, lengthens the prefix, and
    // the search always starts at the first entry.
    const int found = findPrefix(typed_);
    if (found < 0)
        return;
    selectAlone(found);
    typedAhead_ = true;
}

int ListBox::findPrefix(const QString& prefix) const
{
    const int entries = count();
    for (int row = 0; row < entries; ++row) {
        if (model_->text(row).startsWith(prefix, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

} // namespace belvora::controls

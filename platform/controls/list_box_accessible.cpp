// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology sees of a list box: the list and its items.
#include "platform/controls/list_box_accessible.h"

#include "platform/controls/list_box.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace belvora::controls {

namespace {

// What a list and its entries are. On the Linux desktop a list box is a table
// of one column, its entries the cells: a screen reader tells a table's size
// from the table itself, while for a list it counts the items, asking for
// each in turn (Orca 43 does so whenever the focus comes into the list, a
// minute at 100,000 entries). UI Automation gives a list its selection and
// its items theirs, and a table's cells neither.
#ifdef Q_OS_WIN
constexpr QAccessible::Role listRole = QAccessible::List;
constexpr QAccessible::Role entryRole = QAccessible::ListItem;
#else
constexpr QAccessible::Role listRole = QAccessible::Table;
constexpr QAccessible::Role entryRole = QAccessible::Cell;
#endif

// One entry of a list box as an item of its list. It holds only its row: the
// text, selection and place are read from the list each time.
class EntryAccessible final : public QAccessibleInterface,
                              public QAccessibleTableCellInterface,
                              public QAccessibleActionInterface {
public:
    EntryAccessible(ListBox* list, int row)
        : list_(list)
        , row_(row)
    {
    }

    [[nodiscard]] bool isValid() const override { return list_ != nullptr && row_ >= 0 && row_ < list_->count(); }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    [[nodiscard]] QAccessible::Role role() const override { return entryRole; }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override { }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return t == QAccessible::Name ? list_->entryText(row_) : QString();
    }

    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() answers in viewport coordinates, while clients expect screen ones. With the
        // viewport's corner at (300, 100) on screen, an entry at (0, 40) is reported at (300,
        // 140), its size unchanged.
        const QRect place = list_->visualRect(list_->model()->index(row_, 0));
        return { list_->viewport()->mapToGlobal(place.topLeft()), place.size() };
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = list_->selectionMode() != QAbstractItemView::NoSelection;
        state.selected = list_->isEntrySelected(row_);
        state.focusable = true;
        // The current entry counts as focused only while the list itself has the keyboard focus;
        // without it no item claims the focus.
        state.focused = list_->hasFocus() && list_->currentEntry() == row_;
        state.active = state.focused;
        const QRect place = list_->visualRect(list_->model()->index(row_, 0));
        // An entry that shows even in part still counts as visible. In a viewport 100 pixels high,
        // one from 90 to 110 intersects it, and one that begins at 120 is off screen.
        if (!list_->viewport()->rect().intersects(place)) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleActionInterface: a press is a click on the entry, a toggle
    // is Ctrl+Space on it. UI Automation's SelectionItem.Select toggles an
    // entry that is not selected, then every other selected one; after a
    // click there is no other. Its SetFocus moves the keyboard focus alone.
    [[nodiscard]] QStringList actionNames() const override
    {
        return { QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::toggleAction(),
            QAccessibleActionInterface::setFocusAction() };
    }
    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        if (name == QAccessibleActionInterface::pressAction())
            list_->clickEntryAsUser(row_);
        else if (name == QAccessibleActionInterface::toggleAction())
            list_->toggleEntryAsUser(row_);
        else if (name == QAccessibleActionInterface::setFocusAction())
            list_->focusEntryAsUser(row_);
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& /*name*/) const override { return {}; }

    // QAccessibleTableCellInterface
    [[nodiscard]] bool isSelected() const override { return isValid() && list_->isEntrySelected(row_); }
    [[nodiscard]] QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    [[nodiscard]] QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    [[nodiscard]] int columnIndex() const override { return 0; }
    [[nodiscard]] int rowIndex() const override { return row_; }
    [[nodiscard]] int columnExtent() const override { return 1; }
    [[nodiscard]] int rowExtent() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<ListBox> list_;
    int row_;
};

} // namespace

ListBoxAccessible::ListBoxAccessible(ListBox* list)
    : QAccessibleWidget(list, listRole)
    , watcher_(std::make_unique<QObject>())
{
    // Entries that move or go take their items with them; the next request
    // makes them anew.
    QAbstractItemModel* entries = list->model();
    const auto forget = [this] { forgetItems(); };
    QObject::connect(entries, &QAbstractItemModel::modelReset, watcher_.get(), forget);
    QObject::connect(entries, &QAbstractItemModel::rowsInserted, watcher_.get(), forget);
    QObject::connect(entries, &QAbstractItemModel::rowsRemoved, watcher_.get(), forget);
}

ListBoxAccessible::~ListBoxAccessible()
{
    // The items are registered with Qt, not owned by this object, so they have to be deleted there
    // by id.
    forgetItems();
}

QAccessibleInterface* ListBoxAccessible::factory(const QString& className, QObject* object)
{
    // Asked once for each class of the object's ancestry, from its own class
    // up; a list box answers before Qt's item views would.
    auto* list = qobject_cast<ListBox*>(object);
    // For a class derived from ListBox, the cast succeeds already at the derived name, but the
    // names differ and the answer is nullptr. The interface is made when Qt comes up to ListBox's
    // own name, which includes the namespaces.
    if (list == nullptr || className != QLatin1String(ListBox::staticMetaObject.className()))
        return nullptr;
    return new ListBoxAccessible(list);
}

ListBox* ListBoxAccessible::list() const
{
    return static_cast<ListBox*>(widget());
}

void ListBoxAccessible::forgetItems() const
{
    // The table is emptied before the first item is deleted, so it never holds the id of a deleted
    // item. Pointers handed out by item() earlier are dead after this call and must not be kept
    // across a change of the entries.
    const QHash<int, QAccessible::Id> items = std::exchange(items_, {});
    for (const QAccessible::Id id : items)
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* ListBoxAccessible::item(int row) const
{
    // Callers pass rows unchecked and rely on this: a negative row, or one past the end, gives
    // nullptr.
    if (row < 0 || row >= list()->count())
        return nullptr;
    if (const auto known = items_.constFind(row); known != items_.cend())
        return QAccessible::accessibleInterface(*known);
    auto* made = new EntryAccessible(list(), row);
    // Registering hands the item over to Qt's cache, which returns the id. Only that id is kept
    // here, and later calls for the same row look the same item up by it.
    items_.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

int ListBoxAccessible::childCount() const
{
    return list()->count();
}

QAccessibleInterface* ListBoxAccessible::child(int index) const
{
    return item(index);
}

int ListBoxAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // The parent check comes first, so an item of another list is not mistaken for the entry with
    // the same row here.
    if (child == nullptr || child->parent() != this)
        return -1;
    const auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    return cell != nullptr ? cell->rowIndex() : -1;
}

QAccessibleInterface* ListBoxAccessible::childAt(int x, int y) const
{
    // The client gives screen coordinates, so the point is moved into the viewport's before the
    // entry under it is looked up.
    const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
    return item(list()->entryAt(point));
}

QAccessibleInterface* ListBoxAccessible::focusChild() const
{
    // With the focus on the list but no current entry, the negative row makes item() return
    // nullptr as well.
    return list()->hasFocus() ? item(list()->currentEntry()) : nullptr;
}

bool ListBoxAccessible::isValid() const
{
    // While the list holds back its own focus notice (see ListBox), the
    // bridge drops the notice that names the list alone.
    return QAccessibleWidget::isValid() && !list()->holdsOwnFocusNotice();
}

QAccessible::State ListBoxAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The focus is on the current entry, not on the list: a screen reader
    // then names the entry instead of counting every entry of the list,
    // which it does for a list that has the focus itself. Qt announces the
    // list's own focus after the entry's.
    if (list()->hasFocus() && list()->currentEntry() >= 0)
        state.focused = false;
    state.multiSelectable = list()->selectionMode() == QAbstractItemView::MultiSelection;
    state.extSelectable = list()->selectionMode() == QAbstractItemView::ExtendedSelection;
    return state;
}

void* ListBoxAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ListBoxAccessible::cellAt(int row, int column) const
{
    return column == 0 ? item(row) : nullptr;
}

QList<int> ListBoxAccessible::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : list()->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    // The selection keeps its ranges in no promised order. Ranges 7–8 and 2–3 are gathered as 7,
    // 8, 2, 3 and returned as 2, 3, 7, 8.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<QAccessibleInterface*> ListBoxAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    // Each selected row gets its item made here if it has none yet, so a client that only wants
    // the number should use selectedRowCount().
    for (const int row : selectedRows())
        cells.append(item(row));
    return cells;
}

int ListBoxAccessible::selectedRowCount() const
{
    int selected = 0;
    // Adding up the heights avoids listing the rows: ranges 7–8 and 2–3 give 2 + 2 = 4. With a
    // single column this is also the number of selected cells.
    for (const QItemSelectionRange& range : list()->selectionModel()->selection())
        selected += range.height();
    return selected;
}

int ListBoxAccessible::rowCount() const
{
    return list()->count();
}

bool ListBoxAccessible::isRowSelected(int row) const
{
    return row >= 0 && row < list()->count() && list()->isEntrySelected(row);
}

// A row selected by assistive technology is the user's click on it; one
// unselected is Ctrl+Space on a selected entry, where the list selects more
// than one.
bool ListBoxAccessible::selectRow(int row)
{
    return list()->clickEntryAsUser(row);
}

bool ListBoxAccessible::unselectRow(int row)
{
    if (!isRowSelected(row) || list()->selectionMode() != QAbstractItemView::ExtendedSelection)
        return false;
    return list()->toggleEntryAsUser(row);
}

void ListBoxAccessible::modelChange(QAccessibleTableModelChangeEvent* /*event*/)
{
    // The kind of change and its range are not looked at: all items go, because any of them may
    // now stand for a different entry.
    forgetItems();
}

namespace accessibility {

namespace {

// A notice about an entry, made on the entry's own item rather than on the
// list and a child index: it reaches the bridge however the list stands.
void tell(ListBox* list, int row, QAccessible::Event type)
{
    auto* iface = static_cast<ListBoxAccessible*>(QAccessible::queryAccessibleInterface(list));
    QAccessibleInterface* entry = iface != nullptr ? iface->item(row) : nullptr;
    if (entry == nullptr)
        return;
    QAccessibleEvent event(entry, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void entryFocused(ListBox* list, int row)
{
    if (!QAccessible::isActive() || row < 0 || !list->hasFocus())
        return;
    tell(list, row, QAccessible::Focus);
}

void selectionChanged(ListBox* list, int firstAdded, int firstRemoved)
{
    if (!QAccessible::isActive())
        return;
    if (firstAdded >= 0)
        tell(list, firstAdded, QAccessible::SelectionAdd);
    if (firstRemoved >= 0)
        tell(list, firstRemoved, QAccessible::SelectionRemove);
}

void entryTextChanged(ListBox* list, int row)
{
    if (!QAccessible::isActive())
        return;
    tell(list, row, QAccessible::NameChanged);
}

} // namespace accessibility

} // namespace belvora::controls

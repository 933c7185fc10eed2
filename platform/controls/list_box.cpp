#include "platform/controls/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace belvora::controls {

namespace {

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(const ListBox* list)
        : QStyledItemDelegate(const_cast<ListBox*>(list))
        , list_(list)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(list_->itemHeight());
        return size;
    }

private:
    const ListBox* list_;
};

} // namespace

ListBox::ListBox(QWidget* parent)
    : QListWidget(parent)
{
    setUniformItemSizes(true);
    setItemDelegate(new FixedHeightDelegate(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { selectionTouched_ = true; });
}

void ListBox::setItemHeight(int pixels)
{
    itemHeight_ = pixels;
    doItemsLayout();
}

void ListBox::addEntry(const QString& text)
{
    addItem(text);
}

void ListBox::beginBulkAdd()
{
    model()->blockSignals(true);
}

void ListBox::endBulkAdd()
{
    model()->blockSignals(false);
    // The view rebuilds what it knows of the entries from the model.
    reset();
}

QString ListBox::entryText(int index) const
{
    return item(index)->text();
}

void ListBox::replaceText(int index, const QString& text)
{
    QListWidgetItem* entry = item(index);
    entry->setText(text);
    entry->setSelected(false);
}

void ListBox::removeEntry(int index)
{
    delete takeItem(index);
}

int ListBox::firstSelected() const
{
    int first = -1;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

bool ListBox::hasSelection() const
{
    return selectionModel()->hasSelection();
}

bool ListBox::isEntrySelected(int index) const
{
    return item(index)->isSelected();
}

void ListBox::setEntrySelected(int index, bool selected)
{
    item(index)->setSelected(selected);
}

void ListBox::deselectAll()
{
    clearSelection();
}

void ListBox::scrollToTop(int index)
{
    scrollTo(model()->index(index, 0), QAbstractItemView::PositionAtTop);
}

int ListBox::topIndex() const
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : -1;
}

void ListBox::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A new text never changes an entry's size: every entry has the same
    // height and there is no horizontal scrolling. So the entries are only
    // repainted, not laid out again, which would walk every entry of a long
    // list on each keystroke.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles); // NOLINT(bugprone-parent-virtual-call)
}

void ListBox::mousePressEvent(QMouseEvent* event)
{
    // The right button opens the popup menu and leaves the selection alone;
    // so does a press on the empty space below the entries.
    if (event->button() == Qt::LeftButton)
        pressedOnEntry_ = itemAt(event->position().toPoint()) != nullptr;
    if (event->button() != Qt::LeftButton || !pressedOnEntry_) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void ListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging selects only after a press on an entry, which fires on release.
    if ((event->buttons() & Qt::LeftButton) && !pressedOnEntry_) {
        event->accept();
        return;
    }
    QListWidget::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedOnEntry_) {
        event->accept();
        return;
    }
    QListWidget::mouseReleaseEvent(event);
    pressedOnEntry_ = false;
    emit userClicked();
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    const int currentBefore = currentRow();
    selectionTouched_ = false;
    QListWidget::keyPressEvent(event);
    if (count() > 0 && (selectionTouched_ || currentRow() != currentBefore))
        emit userClicked();
}

} // namespace belvora::controls

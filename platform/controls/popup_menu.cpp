#include "platform/controls/popup_menu.h"

namespace belvora::controls {

PopupMenu::PopupMenu(QWidget* parent)
    : QMenu(parent)
{
}

QAction* PopupMenu::addItem(const QString& caption, const QKeySequence& shortcut)
{
    QAction* item = addAction(caption);
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WidgetShortcut);
    return item;
}

void PopupMenu::attachTo(QWidget* control)
{
    // Adding the items to the control makes their shortcuts act while it has
    // the focus.
    control->addActions(actions());
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint& pos) { popup(control->mapToGlobal(pos)); });
}

} // namespace belvora::controls

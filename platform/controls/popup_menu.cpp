// SPDX-License-Identifier: GPL-3.0-or-later
// The shared popup menu: opening on the right button, shortcuts by focus.
#include "platform/controls/popup_menu.h"

#include <QKeyEvent>

#include <QAbstractScrollArea>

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
    for (const QPointer<QWidget>& control : attached_) {
        if (control)
            control->addAction(item);
    }
    return item;
}

void PopupMenu::attachTo(QWidget* control)
{
    // Adding the items to the control makes their shortcuts act while it has
    // the focus.
    control->addActions(actions());
    attached_.append(control);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint& pos) {
        // A scroll area, such as a list, gives the position in its viewport.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(control);
        popup((area != nullptr ? area->viewport() : control)->mapToGlobal(pos));
    });
}

bool PopupMenu::isItemShortcut(const QKeyEvent* event) const
{
    const QKeySequence pressed(event->keyCombination());
    for (const QAction* item : actions()) {
        if (!item->shortcut().isEmpty() && item->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}

bool PopupMenu::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isItemShortcut(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QMenu::event(event);
}

void PopupMenu::keyPressEvent(QKeyEvent* event)
{
    if (isItemShortcut(event)) {
        event->accept();
        return;
    }
    QMenu::keyPressEvent(event);
}

} // namespace belvora::controls

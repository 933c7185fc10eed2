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
    control->installEventFilter(this);
    attached_.append(control);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control](const QPoint& pos) {
        // A scroll area, such as a list, gives the position in its viewport.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(control);
        popup((area != nullptr ? area->viewport() : control)->mapToGlobal(pos));
    });
}

QAction* PopupMenu::itemFor(const QKeyEvent* event) const
{
    const QKeySequence pressed(event->keyCombination());
    for (QAction* item : actions()) {
        if (!item->shortcut().isEmpty() && item->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return item;
    }
    return nullptr;
}

bool PopupMenu::isItemShortcut(const QKeyEvent* event) const
{
    return itemFor(event) != nullptr;
}

bool PopupMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isItemShortcut(static_cast<QKeyEvent*>(event))) {
        // The control takes the key: no shortcut fires, the press comes.
        event->accept();
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        if (QAction* item = itemFor(static_cast<QKeyEvent*>(event))) {
            if (item->isEnabled())
                item->trigger();
            event->accept();
            return true;
        }
    }
    return QMenu::eventFilter(watched, event);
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

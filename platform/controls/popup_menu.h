// SPDX-License-Identifier: GPL-3.0-or-later
// A popup menu shared by several controls, with shortcuts while one of them
// has the focus.
#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>

namespace belvora::controls {

// A popup menu shared by several controls: the right mouse button on any of
// them opens it where it was pressed, and its items' shortcuts act while one
// of them has the keyboard focus, also for items added after attaching.
class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent = nullptr);

    QAction* addItem(const QString& caption, const QKeySequence& shortcut);
    void attachTo(QWidget* control);

protected:
    // While the menu is open its items' shortcut keys do nothing: the items
    // act from the controls only.
    bool event(QEvent* event) override;
    // On an attached control an item's key is a key press like any other,
    // acted on as it arrives, not a shortcut: a screen reader, which is
    // offered every key press but no shortcut, sees it first (Orca takes
    // Insert for itself).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] bool isItemShortcut(const QKeyEvent* event) const;
    [[nodiscard]] QAction* itemFor(const QKeyEvent* event) const;

    QList<QPointer<QWidget>> attached_;
};

} // namespace belvora::controls

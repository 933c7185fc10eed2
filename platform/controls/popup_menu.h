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

private:
    QList<QPointer<QWidget>> attached_;
};

} // namespace belvora::controls

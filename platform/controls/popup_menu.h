#pragma once

#include <QMenu>

namespace belvora::controls {

// A popup menu shared by several controls: the right mouse button on any of
// them opens it, and its items' shortcuts act while one of them has the
// keyboard focus.
class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent = nullptr);

    QAction* addItem(const QString& caption, const QKeySequence& shortcut);
    void attachTo(QWidget* control);
};

} // namespace belvora::controls

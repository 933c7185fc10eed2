// SPDX-License-Identifier: GPL-3.0-or-later
// The real, modal message boxes: standard captions and icons, plain text.
#include "platform/controls/message_boxes.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMessageBox>

namespace belvora::controls {

// Each call builds its box on the stack and blocks in exec() until the user answers; parent_ reads
// as null once its widget is destroyed, and the box then opens without a parent.
const QString QtMessageBoxes::WarningCaption = QStringLiteral("Warning");
const QString QtMessageBoxes::ConfirmCaption = QStringLiteral("Confirm");

namespace {

QString forDisplay(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// While a box is open, a key that repeats because it is held down answers
// nothing in it: only a key pressed while the box is open does. A key held
// from before the box came (Enter that answered the box before, still down,
// or down for good because whoever pressed it never let it go) would
// otherwise answer each new box the moment it shows, through the default
// button on Enter, the escape button on Esc or a button's letter. Space
// already needs a press of its own: a button ignores its repeats.
//
// A repeat is told by its flag, or, where the flag is not set, by its time:
// an X server repeats a held key as a release and a press at the same
// moment, and the xcb platform sets the flag only when it finds the press
// already queued behind the release, which it often does not. No hand lets
// a key go and presses it again within the same millisecond.
class HeldKeysIgnored final : public QObject {
public:
    explicit HeldKeysIgnored(const QWidget& box)
        : box_(box)
    {
        qApp->installEventFilter(this);
    }
    ~HeldKeysIgnored() override { qApp->removeEventFilter(this); }
    HeldKeysIgnored(const HeldKeysIgnored&) = delete;
    HeldKeysIgnored& operator=(const HeldKeysIgnored&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (type == QEvent::KeyRelease) {
            lastRelease_[key->key()] = key->timestamp();
            return false;
        }
        const auto released = lastRelease_.constFind(key->key());
        const bool repeat = key->isAutoRepeat()
            || (released != lastRelease_.constEnd() && key->timestamp() != 0 && *released == key->timestamp());
        if (!repeat)
            return false;
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget == nullptr || widget->window() != &box_)
            return false;
        // Events made up without a time (0) are never taken for repeats.
        // An accepted override keeps a button's letter from firing as a
        // shortcut; the key press that follows is then swallowed here.
        event->accept();
        return true;
    }

private:
    const QWidget& box_;
    // The time of each key's last release seen while the box was open.
    QHash<int, quint64> lastRelease_;
};

int execWithoutHeldKeys(QMessageBox& box)
{
    const HeldKeysIgnored held(box);
    return box.exec();
}

} // namespace

void QtMessageBoxes::warning(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, WarningCaption, forDisplay(text), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    execWithoutHeldKeys(box);
}

MessageBoxes::Answer QtMessageBoxes::confirm(const QString& text)
{
    QMessageBox box(
        QMessageBox::Question, ConfirmCaption, forDisplay(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    switch (execWithoutHeldKeys(box)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Other;
    }
}

} // namespace belvora::controls

// SPDX-License-Identifier: GPL-3.0-or-later
// The one interface every message box goes through, and its real, modal Qt
// implementation.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace belvora::controls {

// Every message box of the program goes through this interface: a warning
// with one OK button, and a confirmation with Yes and No, Yes the default.
// Only the text is the program's own; captions, icons and buttons are the
// standard ones for the kind.
class MessageBoxes {
public:
    enum class Answer { Yes, No, Other };

    virtual ~MessageBoxes() = default;
    virtual void warning(const QString& text) = 0;
    virtual Answer confirm(const QString& text) = 0;
};

// The real, modal message boxes. Texts are always shown as plain text, and a
// CR LF in a text starts a new line.
class QtMessageBoxes final : public MessageBoxes {
public:
    static const QString WarningCaption;
    static const QString ConfirmCaption;

    void setParentWidget(QWidget* parent) { parent_ = parent; }
    void warning(const QString& text) override;
    Answer confirm(const QString& text) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace belvora::controls

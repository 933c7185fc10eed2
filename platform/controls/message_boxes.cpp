// SPDX-License-Identifier: GPL-3.0-or-later
// The real, modal message boxes: standard captions and icons, plain text.
#include "platform/controls/message_boxes.h"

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

} // namespace

void QtMessageBoxes::warning(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, WarningCaption, forDisplay(text), QMessageBox::Ok, parent_);
    // Left to itself Qt guesses the format, and a text that looks like HTML would be rendered as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

MessageBoxes::Answer QtMessageBoxes::confirm(const QString& text)
{
    QMessageBox box(
        QMessageBox::Question, ConfirmCaption, forDisplay(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape arrives as No, because Qt takes the only button with the No role as the escape
    // button.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Other;
    }
}

} // namespace belvora::controls

// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-line memo: CR LF texts, the unit limit that binds only the user,
// and the change signal that fires on real changes only.
#include "platform/controls/memo.h"

#include "platform/controls/text_units.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <iterator>

namespace belvora::controls {

namespace {

// The document's own line breaks: paragraph and line separators.
bool isBreak(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n';
}

int unitsOf(const QString& text)
{
    int units = 0;
    for (QChar c : text)
        units += isBreak(c) ? 2 : 1;
    return units;
}

QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The longest start of `text` that takes at most `room` units, without
// splitting a surrogate pair.
QString fitted(const QString& text, int room)
{
    int units = 0;
    qsizetype n = 0;
    while (n < text.size()) {
        const int next = isBreak(text[n]) ? 2 : 1;
        if (units + next > room)
            break;
        units += next;
        ++n;
    }
    if (splitsSurrogatePair(text, n))
        --n;
    return text.left(n);
}

char32_t firstCodePoint(const QString& text)
{
    if (splitsSurrogatePair(text, 1))
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// Keys the editor takes as commands, even when they come with a printable
// text; they never type it.
bool isCommand(const QKeyEvent* event)
{
    static constexpr QKeySequence::StandardKey commands[] = {
        QKeySequence::Undo,
        QKeySequence::Redo,
        QKeySequence::Cut,
        QKeySequence::Copy,
        QKeySequence::Paste,
        QKeySequence::SelectAll,
        QKeySequence::Deselect,
        QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord,
        QKeySequence::DeleteEndOfLine,
        QKeySequence::DeleteCompleteLine,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextLine,
        QKeySequence::MoveToPreviousLine,
    };
    return std::any_of(std::begin(commands), std::end(commands),
        [event](QKeySequence::StandardKey key) { return event->matches(key); });
}

} // namespace

Memo::Memo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setWordWrap(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        QString now = plainText();
        if (now == last_)
            return;
        // What the user types, pastes or composes is held to the limit
        // before it lands; a change made past those paths (assistive
        // technology's text interface, which passes by the read-only state
        // and the limit alike) is undone when the memo is read-only or the
        // text would no longer fit.
        if (!settingText_ && (isReadOnly() || (maxUnits_ > 0 && unitsOf(now) > maxUnits_))) {
            const QScopedValueRollback<bool> setting(settingText_, true);
            setPlainText(last_);
            return;
        }
        last_ = std::move(now);
        if (attached_)
            emit changed();
    });
}

QString Memo::plainText() const
{
    // toPlainText() would also turn no-break spaces into spaces.
    QString text = document()->toRawText();
    for (QChar& c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xfdd0: // the start and end of a frame
        case 0xfdd1:
            c = u'\n';
            break;
        default:
            break;
        }
    }
    return text;
}

QString Memo::text() const
{
    QString text = plainText();
    // Until the user edits it, the text is exactly what the program set: a
    // lone CR or LF, or a separator the document turns into a line break,
    // comes back unchanged.
    if (text == programPlain_)
        return programText_;
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void Memo::setText(const QString& text)
{
    const QString plain = withLineFeeds(text);
    if (plain != plainText()) {
        const QScopedValueRollback<bool> setting(settingText_, true);
        setPlainText(plain);
    }
    programText_ = text;
    programPlain_ = plainText();
}

int Memo::units() const
{
    return unitsOf(plainText());
}

void Memo::setWordWrap(bool wrap)
{
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
}

bool Memo::wordWrap() const
{
    return lineWrapMode() != QPlainTextEdit::NoWrap;
}

int Memo::selectedUnits() const
{
    return unitsOf(textCursor().selectedText());
}

int Memo::room() const
{
    return maxUnits_ - (units() - selectedUnits());
}

void Memo::keyPressEvent(QKeyEvent* event)
{
    if (maxUnits_ > 0 && !isReadOnly()) {
        int incoming = 0;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            incoming = 2;
        else if (!event->text().isEmpty() && QChar::isPrint(firstCodePoint(event->text())) && !isCommand(event))
            incoming = unitsOf(event->text());
        if (incoming > 0 && incoming > room()) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void Memo::insertFromMimeData(const QMimeData* source)
{
    if (maxUnits_ <= 0 || isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = fitted(withLineFeeds(source->text()), std::max(room(), 0));
    insertPlainText(text);
    ensureCursorVisible();
}

void Memo::inputMethodEvent(QInputMethodEvent* event)
{
    // What an input method commits is typed text too.
    if (maxUnits_ > 0 && !isReadOnly() && !event->commitString().isEmpty()) {
        const QString commit = fitted(event->commitString(), std::max(room(), 0));
        if (commit.size() < event->commitString().size()) {
            QInputMethodEvent cut(event->preeditString(), event->attributes());
            cut.setCommitString(commit, event->replacementStart(), event->replacementLength());
            QPlainTextEdit::inputMethodEvent(&cut);
            event->setAccepted(cut.isAccepted());
            return;
        }
    }
    QPlainTextEdit::inputMethodEvent(event);
}

} // namespace belvora::controls

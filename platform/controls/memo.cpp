#include "platform/controls/memo.h"

#include "platform/controls/text_units.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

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

} // namespace

Memo::Memo(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setWordWrap(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        QString now = toPlainText();
        if (now == last_)
            return;
        last_ = std::move(now);
        if (attached_)
            emit changed();
    });
}

QString Memo::text() const
{
    QString text = toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void Memo::setText(const QString& text)
{
    const QString plain = withLineFeeds(text);
    if (plain == toPlainText())
        return;
    setPlainText(plain);
}

int Memo::units() const
{
    return unitsOf(toPlainText());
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
        else if (!event->text().isEmpty() && event->text().front().isPrint())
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

} // namespace belvora::controls

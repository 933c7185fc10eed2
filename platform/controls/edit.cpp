// SPDX-License-Identifier: GPL-3.0-or-later
// The single-line edit: the unit limit, which binds only the user, and the
// change signal that can be detached.
#include "platform/controls/edit.h"

#include "platform/controls/text_units.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <utility>

namespace belvora::controls {

// Cuts what the user inserted so that the text keeps within the limit. The
// inserted part ends at the cursor and starts where the new text stops
// agreeing with the text before the edit; its end is cut, the rest of the
// text stays. A text the program made longer than the limit takes no
// insertion at all, but may still be shortened.
class UnitLimitValidator : public QValidator {
public:
    explicit UnitLimitValidator(Edit* edit)
        : QValidator(edit)
        , edit_(edit)
    {
    }

    State validate(QString& input, int& pos) const override
    {
        const qsizetype limit = edit_->maxUnits_;
        if (edit_->settingText_ || limit <= 0 || input.size() <= limit)
            return Acceptable;
        const QString& before = edit_->last_;
        const qsizetype tail = input.size() - pos;
        const qsizetype prefixEnd = std::clamp<qsizetype>(before.size() - tail, 0, pos);
        qsizetype start = 0;
        while (start < prefixEnd && input[start] == before[start])
            ++start;
        const qsizetype inserted = pos - start;
        const qsizetype room = std::max<qsizetype>(limit - (input.size() - inserted), 0);
        if (inserted <= room)
            return Acceptable;
        qsizetype cut = start + room;
        if (cut > start && splitsSurrogatePair(input, cut))
            --cut;
        input.remove(cut, pos - cut);
        pos = static_cast<int>(cut);
        return Acceptable;
    }

private:
    Edit* edit_;
};

namespace {

// The edit as assistive technology sees it: what Qt's own line edit gives,
// but for the text at an offset. Qt 6.4 answers that from a boundary finder
// that never stops at the end of the text for a word, a sentence or a line
// (QAccessibleTextInterface::textAtOffset): a screen reader asking for the
// word at the caret after the last letter, as Orca does on Ctrl+Left there,
// froze the window. At the end the item is the one the end closes.
class EditAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(Edit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    static QAccessibleInterface* factory(const QString& className, QObject* object)
    {
        auto* edit = qobject_cast<Edit*>(object);
        if (edit == nullptr || className != QLatin1String(object->metaObject()->className()))
            return nullptr;
        return new EditAccessible(edit);
    }

    [[nodiscard]] Edit* edit() const { return static_cast<Edit*>(widget()); }

    // While the edit holds its notices back, the bridges drop them.
    [[nodiscard]] bool isValid() const override { return QAccessibleWidget::isValid() && !edit()->holdsFocusNotices(); }

    [[nodiscard]] QString text(QAccessible::Text t) const override
    {
        QString str = t == QAccessible::Value ? edit()->text() : QString();
        if (str.isEmpty())
            str = QAccessibleWidget::text(t);
        if (str.isEmpty() && t == QAccessible::Description)
            str = edit()->placeholderText();
        return str;
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        QString newText = text;
        int pos = 0;
        if (edit()->validator() != nullptr && edit()->validator()->validate(newText, pos) != QValidator::Acceptable)
            return;
        edit()->QLineEdit::setText(newText);
    }
    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = edit()->isReadOnly();
        state.selectableText = true;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // QAccessibleTextInterface
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // No attributes, over the whole text as one run (Qt's line edit gives an
    // empty run at each offset, after which Orca 43 drops the last letter
    // of the line it reads).
    [[nodiscard]] QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    [[nodiscard]] int cursorPosition() const override { return edit()->cursorPosition(); }
    [[nodiscard]] QRect characterRect(int offset) const override
    {
        const QString ch = text(offset, offset + 1);
        if (ch.isEmpty())
            return {};
        const QFontMetrics metrics(edit()->font());
        const QRect inside = edit()->contentsRect();
        const QRect place(
            inside.left() + edit()->textMargins().left() + metrics.horizontalAdvance(edit()->text().left(offset)),
            inside.top() + edit()->textMargins().top(), metrics.horizontalAdvance(ch), metrics.height());
        return { edit()->mapToGlobal(place.topLeft()), place.size() };
    }
    [[nodiscard]] int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0)
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = *startOffset + static_cast<int>(edit()->selectedText().size());
    }
    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    [[nodiscard]] QString textBeforeOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(at(offset), boundaryType, startOffset, endOffset);
    }
    [[nodiscard]] QString textAfterOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(at(offset), boundaryType, startOffset, endOffset);
    }
    [[nodiscard]] QString textAtOffset(
        int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset) const override
    {
        offset = at(offset);
        const int length = characterCount();
        if (offset == length && length > 0 && boundaryType != QAccessible::CharBoundary
            && boundaryType != QAccessible::NoBoundary)
            offset = length - 1;
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    [[nodiscard]] int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }

    // QAccessibleEditableTextInterface: as Qt's line edit, through setText
    // as the user's own change (a read-only edit undoes it).
    void deleteText(int startOffset, int endOffset) override
    {
        edit()->QLineEdit::setText(edit()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override
    {
        edit()->QLineEdit::setText(edit()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        edit()->QLineEdit::setText(edit()->text().replace(startOffset, endOffset - startOffset, text));
    }

private:
    // -2 stands for the caret.
    // -2 is the caret and -1 the end of the text, as Qt's interface counts.
    [[nodiscard]] int at(int offset) const
    {
        if (offset == -2)
            return cursorPosition();
        return offset == -1 ? characterCount() : offset;
    }
};

} // namespace

Edit::Edit(QWidget* parent)
    : QLineEdit(parent)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&EditAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    // The line edit's own limit of 32,767 units is lifted: the limit that
    // binds is maxUnits, and without one any length is taken.
    QLineEdit::setMaxLength(std::numeric_limits<int>::max());
    setValidator(new UnitLimitValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == last_)
            return;
        // A read-only edit is changed by the program alone; assistive
        // technology's setText passes by the read-only state (Qt's line edit
        // accessible does not check it), and is undone.
        if (isReadOnly() && !settingText_) {
            setText(last_);
            return;
        }
        last_ = text;
        if (attached_)
            emit changed();
    });
}

void Edit::focusInEvent(QFocusEvent* event)
{
    holdingNotices_ = true;
    QLineEdit::focusInEvent(event);
    if (std::exchange(selectAllOnFocus_, false))
        selectAll();
    holdingNotices_ = false;
}

void Edit::focusOutEvent(QFocusEvent* event)
{
    holdingNotices_ = true;
    QLineEdit::focusOutEvent(event);
    holdingNotices_ = false;
}

void Edit::setMaxUnits(int units)
{
    maxUnits_ = units;
}

void Edit::setText(const QString& text)
{
    settingText_ = true;
    QLineEdit::setText(text);
    settingText_ = false;
}

} // namespace belvora::controls

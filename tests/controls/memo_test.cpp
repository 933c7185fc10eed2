// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/memo.h"
#include "tests/controls/qstring_printer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace belvora::test {
namespace {

using controls::Memo;

// Stored as a surrogate pair, so the limit cases can tell whether a cut at 10 units would leave
// half a character behind.
const QString Smile = QStringLiteral("\U0001F600"); // two UTF-16 units

// Types `keys`; a line feed among them is the Enter key.
void type(QWidget* widget, const QString& keys)
{
    // The loop walks UTF-16 units and sends one key at a time, so a limit is met between two keys:
    // with 10 units, "abcdefghijkl" is refused from "k" on. A pair such as Smile would arrive here
    // as two separate keys, which is why the cases deliver it by pasting or by an input method.
    for (QChar key : keys) {
        if (key == u'\n')
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::keyClicks(widget, QString(key));
    }
}

TEST(MemoText, UsesCrLfAndCountsALineBreakAsTwoUnits)
{
    // `lines` counts text blocks, so an empty text has 1, and a text that ends in a break has an
    // empty last block. `units` counts two for a break however it was written: "x\n\r\ny\r\n"
    // gives 1 + 2 + 2 + 1 + 2 = 8, though the string holds 7 characters.
    const struct {
        QString set;
        QString text;
        int lines;
        int units;
    } cases[] = {
        { "", "", 1, 0 },
        { "abc", "abc", 1, 3 },
        { "a\r\nb", "a\r\nb", 2, 4 },
        // A text the program set comes back exactly as set until it is
        // edited, even with line breaks the records do not use.
        { "a\nb", "a\nb", 2, 4 },
        { "\r\n\r\n", "\r\n\r\n", 3, 4 },
        { "x\n\r\ny\r\n", "x\n\r\ny\r\n", 4, 8 },
        { Smile, Smile, 1, 2 },
        // Stored texts come back unchanged, whatever their characters.
        { "a\u00a0b\tc  d", "a\u00a0b\tc  d", 1, 8 },
    };
    // One memo takes the rows in turn, so a row also checks that setText leaves nothing of the
    // text before it.
    Memo memo;
    for (const auto& c : cases) {
        memo.setText(c.set);
        EXPECT_EQ(memo.text(), c.text) << c.set.toStdString();
        EXPECT_EQ(memo.document()->blockCount(), c.lines) << c.set.toStdString();
        EXPECT_EQ(memo.units(), c.units) << c.set.toStdString();
    }
}

TEST(MemoText, ALineBreakTheUserTypesReadsAsCrLf)
{
    Memo memo;
    type(&memo, QStringLiteral("ab\ncd"));
    EXPECT_EQ(memo.text(), "ab\r\ncd");
    // Two letters, a break of two units and two more letters.
    EXPECT_EQ(memo.units(), 6);
}

TEST(MemoText, AnEditedTextUsesCrLfThroughout)
{
    Memo memo;
    // The bare line feed would come back unchanged if the text were left alone. Typing a "c" that
    // has nothing to do with the break is enough to turn it into CR LF.
    memo.setText(QStringLiteral("a\nb"));
    memo.moveCursor(QTextCursor::End);
    type(&memo, QStringLiteral("c"));
    EXPECT_EQ(memo.text(), "a\r\nbc");
}

// What the user does to a memo limited to 10 units that holds `before` (set
// by the program): the cursor goes to `cursor` or the units [selStart,
// selStart + selLength) are selected, then Ctrl+A if `selectAll`, then
// `pasted` from the clipboard, then `typed`.
struct UserInput {
    const char* name;
    QString before;
    // Used when `selLength` is 0; otherwise the selection decides where the cursor ends up.
    int cursor;
    int selStart;
    int selLength;
    bool selectAll;
    QString pasted;
    QString typed;
    // The whole text expected at the end, with the breaks as text() reports them.
    QString after;
};

// GoogleTest finds this overload by the argument's namespace and prints the case name for a
// failing parameter instead of its raw bytes.
void PrintTo(const UserInput& input, std::ostream* out)
{
    *out << input.name;
}

class MemoLimit : public ::testing::TestWithParam<UserInput> { };

TEST_P(MemoLimit, BindsWhatTheUserTypesOrPastes)
{
    const UserInput& input = GetParam();
    Memo memo;
    // The limit is in place before the text is set, so the cases with 12 units also show that a
    // program text may exceed it.
    memo.setMaxUnits(10);
    memo.setText(input.before);
    memo.show();
    memo.activateWindow();
    // The keys below are meant for a focused memo, so the test ends here if the window does not
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&memo));
    // textCursor() returns a copy. Moving it changes nothing in the memo until setTextCursor hands
    // it back.
    QTextCursor cursor = memo.textCursor();
    if (input.selLength > 0) {
        cursor.setPosition(input.selStart);
        // KeepAnchor leaves the anchor at `selStart`, which makes the range a selection instead of
        // a second jump.
        cursor.setPosition(input.selStart + input.selLength, QTextCursor::KeepAnchor);
    } else {
        // Cursor positions count a block break as one, unlike units. The end of "ab\r\ncd\r\n" is
        // therefore position 6, although the text has 8 units.
        cursor.setPosition(input.cursor);
    }
    memo.setTextCursor(cursor);

    // Sent as a real shortcut, so the case with a full memo proves that the limit does not swallow
    // key presses that insert nothing.
    if (input.selectAll)
        QTest::keyClick(&memo, Qt::Key_A, Qt::ControlModifier);
    if (!input.pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(input.pasted);
        QTest::keyClick(&memo, Qt::Key_V, Qt::ControlModifier);
    }
    type(&memo, input.typed);

    EXPECT_EQ(memo.text(), input.after);
}

// What fits is 10 minus the units that stay after the selection is gone. Replacing 2 of 10 units
// leaves room for one break, 8 + 2. Pasting "xy\r\nz" after 7 units stops at 9, because the break
// needs two and the "z" behind it is not pulled forward. Pasting into the middle of 8 units cuts
// the pasted part to "XY" and keeps the old tail. Replacing 3 of 12 units by one gives 12 - 3 + 1
// = 10, which is allowed again.
INSTANTIATE_TEST_SUITE_P(Cases, MemoLimit,
    ::testing::Values(UserInput { "TypingStopsAtTheLimit", "", 0, 0, 0, false, "", "abcdefghijkl", "abcdefghij" },
        UserInput { "EnterCountsTwo", "abcdefgh", 8, 0, 0, false, "", "\nx", "abcdefgh\r\n" },
        UserInput { "EnterIsRefusedWithOneUnitLeft", "abcdefghi", 9, 0, 0, false, "", "\n", "abcdefghi" },
        UserInput { "EnterReplacesASelection", "abcdefghij", 0, 8, 2, false, "", "\n", "abcdefgh\r\n" },
        UserInput { "BreaksCountTwoWhileTyping", "ab\r\ncd\r\n", 6, 0, 0, false, "", "xyz", "ab\r\ncd\r\nxy" },
        UserInput { "PastingIsCutBeforeABreakThatDoesNotFit", "abcdefg", 7, 0, 0, false, "xy\r\nz", "", "abcdefgxy" },
        UserInput { "PastingKeepsABreakThatFits", "abcdef", 6, 0, 0, false, "xy\r\nz", "", "abcdefxy\r\n" },
        UserInput { "PastingWithLineFeedsOnly", "abcdef", 6, 0, 0, false, "x\ny", "", "abcdefx\r\ny" },
        UserInput { "PastingInTheMiddleCutsThePastedPart", "abcdefgh", 2, 0, 0, false, "XYZ", "", "abXYcdefgh" },
        UserInput { "PastingOverASelection", "abcdefghij", 0, 0, 2, false, "XYZ", "", "XYcdefghij" },
        UserInput { "APairIsNotSplitAtTheLimit", "abcdefghi", 9, 0, 0, false, Smile, "", "abcdefghi" },
        UserInput { "APairThatFitsIsKept", "abcdefgh", 8, 0, 0, false, Smile, "", "abcdefgh" + Smile },
        UserInput { "ShortcutsStillWorkWhenFull", "abcdefghij", 10, 0, 0, true, "", "x", "x" },
        UserInput { "ALongerProgramTextRefusesTyping", "abcdefghijkl", 12, 0, 0, false, "", "x\n", "abcdefghijkl" },
        UserInput { "ALongerProgramTextRefusesPasting", "abcdefghijkl", 12, 0, 0, false, "x", "", "abcdefghijkl" },
        UserInput { "ALongerProgramTextCanBeShortened", "abcdefghijkl", 0, 0, 3, false, "", "x", "xdefghijkl" }),
    [](const ::testing::TestParamInfo<UserInput>& info) { return std::string(info.param.name); });

TEST(MemoLimitInputMethod, ACommitIsCutToFit)
{
    Memo memo;
    memo.setMaxUnits(10);
    memo.setText(QStringLiteral("abcdefg"));
    memo.moveCursor(QTextCursor::End);
    // A commit reaches the memo as one event with a whole string and no key press, so the limit
    // has to hold on this path too. sendEvent delivers before it returns, which lets the event
    // live on the stack.
    const auto commit = [&memo](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(&memo, &event);
    };
    // Both letters lie outside ASCII but take one unit apiece, so 7 units become 9.
    commit(QStringLiteral("\u010d\u0107"));
    EXPECT_EQ(memo.text(), "abcdefg\u010d\u0107");
    // One unit is left: "x" takes it, and "y" and the pair are dropped.
    commit(QStringLiteral("xy") + Smile);
    EXPECT_EQ(memo.text(), "abcdefg\u010d\u0107x");
    commit(QStringLiteral("z"));
    EXPECT_EQ(memo.text(), "abcdefg\u010d\u0107x");
}

TEST(MemoProgramText, BypassesTheLimit)
{
    Memo memo;
    memo.setMaxUnits(10);
    const QString longer = QStringLiteral("first line\r\nsecond line");
    memo.setText(longer);
    EXPECT_EQ(memo.text(), longer);
    // 10 units, a break of 2 and 11 more.
    EXPECT_EQ(memo.units(), 23);
}

TEST(MemoChange, FiresOnlyOnARealChangeIncludingTheProgramsOwn)
{
    Memo memo;
    memo.setMaxUnits(10);
    QSignalSpy changed(&memo, &Memo::changed);
    // Listens to the base class signal next to the memo's own, to show below that the two differ.
    QSignalSpy rawChanged(&memo, &QPlainTextEdit::textChanged);

    memo.setText(QStringLiteral("ab\r\ncd"));
    EXPECT_EQ(changed.count(), 1);
    // The same text again, then the same lines with a bare line feed: neither counts as a change.
    memo.setText(QStringLiteral("ab\r\ncd"));
    memo.setText(QStringLiteral("ab\ncd"));
    EXPECT_EQ(changed.count(), 1);

    // Formatting changes the document but not the text.
    rawChanged.clear();
    QTextCursor all(memo.document());
    all.select(QTextCursor::Document);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    all.mergeCharFormat(bold);
    // Makes sure the formatting did raise the raw signal; without that, the unchanged count on the
    // next line would prove nothing.
    ASSERT_GT(rawChanged.count(), 0);
    EXPECT_EQ(changed.count(), 1);

    memo.moveCursor(QTextCursor::End);
    type(&memo, QStringLiteral("efghijk")); // "i", "j" and "k" do not fit
    EXPECT_EQ(memo.text(), "ab\r\ncdefgh");
    // The text held 6 units, so four letters fit and raise one signal apiece, 1 + 4 = 5. The three
    // refused keys raise none.
    EXPECT_EQ(changed.count(), 5);

    memo.setText(QString());
    EXPECT_EQ(changed.count(), 6);
}

TEST(MemoChange, ADetachedChangeIsNeitherSignalledNorRememberedAsPending)
{
    Memo memo;
    memo.setText(QStringLiteral("a"));
    QSignalSpy changed(&memo, &Memo::changed);

    memo.setChangeAttached(false);
    memo.setText(QStringLiteral("b\r\nc"));
    memo.moveCursor(QTextCursor::End);
    type(&memo, QStringLiteral("d"));
    memo.setChangeAttached(true);
    EXPECT_EQ(changed.count(), 0);

    // This equals what the detached typing left behind, so it is no change. A memo that still
    // compared with "a", the last text set while attached, would fire here.
    memo.setText(QStringLiteral("b\r\ncd"));
    EXPECT_EQ(changed.count(), 0);
    // A real change shows that the signal works again after reattaching.
    memo.setText(QStringLiteral("e"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(MemoLook, WordWrapCanBeSwitchedAndThereAreNoScrollBars)
{
    Memo memo;
    // Small enough that 20 lines of 39 characters overflow both ways, so scroll bars would have a
    // reason to appear.
    memo.resize(120, 60);
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("word word word word word word word word");
    memo.setText(lines.join(QStringLiteral("\r\n")));
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));

    const auto linesOfFirstBlock = [&memo] {
        const QTextBlock block = memo.document()->firstBlock();
        // Called for its effect and not its result: the plain text layout lays a block out on
        // demand, and lineCount() would otherwise read a layout that is not up to date.
        memo.document()->documentLayout()->blockBoundingRect(block);
        return block.layout()->lineCount();
    };
    EXPECT_FALSE(memo.wordWrap());
    EXPECT_EQ(linesOfFirstBlock(), 1);
    memo.setWordWrap(true);
    EXPECT_TRUE(memo.wordWrap());
    EXPECT_GT(linesOfFirstBlock(), 1);
    memo.setWordWrap(false);
    EXPECT_EQ(linesOfFirstBlock(), 1);

    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(memo.verticalScrollBar()->isVisible());
    EXPECT_FALSE(memo.horizontalScrollBar()->isVisible());
}

} // namespace
} // namespace belvora::test

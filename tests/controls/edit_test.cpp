// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/edit.h"
#include "tests/controls/qstring_printer.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace belvora::test {
namespace {

using controls::Edit;

const QString Smile = QStringLiteral("\U0001F600"); // two UTF-16 units

// Walks the text unit by unit: a high surrogate must have a low one right after it, and a low one
// met on its own has lost its partner. "abcd" followed by only the first half of a pair gives true
// at index 4, because i + 1 equals the size; the empty text gives false.
bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            if (i + 1 == text.size() || !text[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half of a complete pair; without this the next round would take
            // it for a lone one.
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// What the user does to an edit limited to 5 units that holds `before` (set
// by the program): with the cursor at `cursor` or the units [selStart,
// selStart + selLength) selected, pastes `pasted`, then types `typed`.
struct UserInput {
    const char* name;
    QString before;
    int cursor;
    int selStart;
    int selLength;
    QString typed;
    QString pasted;
    QString after;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// bytes of the struct.
void PrintTo(const UserInput& input, std::ostream* out)
{
    *out << input.name;
}

class EditLimit : public ::testing::TestWithParam<UserInput> { };

// Each case runs in the order limit, program text, cursor or selection, paste, typing. The limit
// is in force before setText, so the cases with "1234567" also show that the program's own text is
// not cut.
TEST_P(EditLimit, BindsWhatTheUserTypesOrPastes)
{
    const UserInput& input = GetParam();
    Edit edit;
    edit.setMaxUnits(5);
    edit.setText(input.before);
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    // A length of 0 stands for no selection; then only the cursor counts and selStart is ignored.
    if (input.selLength > 0)
        edit.setSelection(input.selStart, input.selLength);
    else
        edit.setCursorPosition(input.cursor);

    // The clipboard outlives a case, so a case without a paste must not press Ctrl+V, or it would
    // insert what an earlier case left there.
    if (!input.pasted.isEmpty()) {
        QGuiApplication::clipboard()->setText(input.pasted);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    }
    QTest::keyClicks(&edit, input.typed);

    EXPECT_EQ(edit.text(), input.after);
    // Looks for half a pair separately, so that a cut through a surrogate pair is named as such
    // and not just as a different text.
    EXPECT_FALSE(hasLoneSurrogate(edit.text()));
}

// The room is 5 less the units that stay. Pasting "XYZ" over two of "abcde" leaves three, so "XY"
// fits: "aXYde". With "abc" and a pasted "d" plus a pair, one unit remains after "d", too few for
// the pair, which is dropped whole. A pair that does not fit also ends the paste: the "x" behind
// it is not taken, though it alone would fit. Replacing three of "1234567" leaves four and room
// for one.
INSTANTIATE_TEST_SUITE_P(Cases, EditLimit,
    ::testing::Values(UserInput { "TypingStopsAtTheLimit", "", 0, 0, 0, "abcdefg", "", "abcde" },
        UserInput { "PastingInTheMiddleCutsThePastedPart", "abcd", 2, 0, 0, "", "XYZ", "abXcd" },
        UserInput { "PastingAtTheStart", "abcd", 0, 0, 0, "", "XYZ", "Xabcd" },
        UserInput { "PastingOverASelection", "abcde", 0, 1, 2, "", "XYZ", "aXYde" },
        UserInput { "APairThatFitsIsKept", "abc", 3, 0, 0, "", Smile, "abc" + Smile },
        UserInput { "APairIsNotSplitAtTheLimit", "abc", 3, 0, 0, "", "d" + Smile, "abcd" },
        UserInput { "APairInTheMiddleIsNotSplit", "abcd", 1, 0, 0, "", Smile + "x", "abcd" },
        UserInput { "TypingOverASelectionAtTheLimit", "abcde", 0, 1, 3, "XY", "", "aXYe" },
        UserInput { "ALongerProgramTextRefusesTypingAtTheEnd", "1234567", 7, 0, 0, "x", "", "1234567" },
        UserInput { "ALongerProgramTextRefusesTypingInside", "1234567", 3, 0, 0, "x", "", "1234567" },
        UserInput { "ALongerProgramTextRefusesPasting", "1234567", 7, 0, 0, "", "xy", "1234567" },
        UserInput { "ALongerProgramTextTakesAReplacementThatFits", "1234567", 0, 1, 3, "x", "", "1x567" }),
    [](const ::testing::TestParamInfo<UserInput>& info) { return std::string(info.param.name); });

// Text from an input method arrives as an event and not as key presses, so the limit has to hold
// on this path too.
TEST(EditLimitInputMethod, ACommitIsCutToFit)
{
    Edit edit;
    edit.setMaxUnits(5);
    edit.setText(QStringLiteral("abc"));
    QInputMethodEvent event;
    // Three letters of one unit each: 3 + 3 is one over the limit, so the last is cut and the
    // first two stay.
    event.setCommitString(QStringLiteral("\u010d\u0107\u0161"));
    QCoreApplication::sendEvent(&edit, &event);
    EXPECT_EQ(edit.text(), "abc\u010d\u0107");
}

TEST(EditProgramText, IsTakenWholeAndTheUserCanStillShortenIt)
{
    Edit edit;
    edit.setMaxUnits(5);
    edit.setText(QStringLiteral("1234567"));
    EXPECT_EQ(edit.text(), "1234567");
    edit.setCursorPosition(7);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Six units are still over the limit of 5, yet the deletion is accepted: the limit refuses
    // growth, not shortening.
    EXPECT_EQ(edit.text(), "123456");
    // Zero lifts the limit, so all eight letters go in behind the six units already there.
    edit.setMaxUnits(0);
    QTest::keyClicks(&edit, QStringLiteral("abcdefgh"));
    EXPECT_EQ(edit.text(), "123456abcdefgh");
}

// Without a limit an edit takes any length, far past the 32,767 units a
// line edit keeps by default.
TEST(EditWithoutLimit, TakesAHundredThousandUnitsPastedTypedOrSet)
{
    const QString hundredThousand(100000, u'x');
    Edit edit;
    edit.show();
    edit.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    QGuiApplication::clipboard()->setText(hundredThousand);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text().size(), 100000);
    QTest::keyClicks(&edit, QStringLiteral("yz"));
    EXPECT_EQ(edit.text().size(), 100002);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of a hundred thousand
    // units.
    EXPECT_TRUE(edit.text() == hundredThousand + "yz");

    edit.setText(hundredThousand + hundredThousand);
    EXPECT_EQ(edit.text().size(), 200000);

    // A limit binds the user only, also for a program text of that length.
    edit.setMaxUnits(100);
    edit.setText(hundredThousand);
    EXPECT_EQ(edit.text().size(), 100000);
}

TEST(EditChange, FiresOncePerRealChangeIncludingTheProgramsOwn)
{
    Edit edit;
    edit.setMaxUnits(3);
    // Connected before the first setText, so the count covers each change from the empty edit on.
    QSignalSpy changed(&edit, &Edit::changed);

    edit.setText(QStringLiteral("ab"));
    EXPECT_EQ(changed.count(), 1);
    // Setting the text the edit already holds is no change and leaves the count alone.
    edit.setText(QStringLiteral("ab"));
    EXPECT_EQ(changed.count(), 1);

    edit.setCursorPosition(2);
    // Three keys give one signal: only "c" finds room behind "ab".
    QTest::keyClicks(&edit, QStringLiteral("cde")); // "d" and "e" are refused
    EXPECT_EQ(edit.text(), "abc");
    EXPECT_EQ(changed.count(), 2);

    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(changed.count(), 3);
    edit.setText(QString());
    EXPECT_EQ(changed.count(), 4);
}

TEST(EditChange, ADetachedChangeIsNeitherSignalledNorRememberedAsPending)
{
    Edit edit;
    // Set before the spy exists, so this change is not counted.
    edit.setText(QStringLiteral("a"));
    QSignalSpy changed(&edit, &Edit::changed);

    edit.setChangeAttached(false);
    edit.setText(QStringLiteral("b"));
    QTest::keyClicks(&edit, QStringLiteral("c"));
    EXPECT_EQ(edit.text(), "bc");
    edit.setChangeAttached(true);
    EXPECT_EQ(changed.count(), 0);

    // The comparison is with "bc", the text reached while detached. Were it with "a", the last
    // text set while attached, this call would fire.
    edit.setText(QStringLiteral("bc"));
    EXPECT_EQ(changed.count(), 0);
    edit.setText(QStringLiteral("d"));
    EXPECT_EQ(changed.count(), 1);
}

// What a screen reader reads and does in an edit. The word, sentence and
// line at the end of the text (where the caret stands after the last
// letter, or offset -1) are the last ones: Qt 6.4's own answer never
// returned there.
TEST(EditAccessibility, ReadsEveryBoundaryAtEveryOffsetAndTheEndToo)
{
    Edit edit;
    edit.setAccessibleName(QStringLiteral("Ime i prezime"));
    edit.setText(QStringLiteral("Ana Anić"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&edit);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_EQ(iface->text(QAccessible::Name), "Ime i prezime");
    EXPECT_EQ(iface->text(QAccessible::Value), "Ana Anić");
    EXPECT_TRUE(iface->state().editable);
    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 8);

    struct Case {
        int offset;
        QAccessible::TextBoundaryType boundary;
        const char* expected;
        int start;
        int end;
    };
    const Case cases[] = {
        { 0, QAccessible::WordBoundary, "Ana", 0, 3 },
        { 4, QAccessible::WordBoundary, "Anić", 4, 8 },
        { 8, QAccessible::WordBoundary, "Anić", 4, 8 },
        // -1 is the end of the text as the interface names it.
        { -1, QAccessible::WordBoundary, "Anić", 4, 8 },
        { 8, QAccessible::SentenceBoundary, "Ana Anić", 0, 8 },
        { 8, QAccessible::LineBoundary, "Ana Anić", 0, 8 },
        { 8, QAccessible::CharBoundary, "", -1, -1 },
        { 2, QAccessible::CharBoundary, "a", 2, 3 },
    };
    for (const Case& c : cases) {
        int start = 0;
        int end = 0;
        EXPECT_EQ(text->textAtOffset(c.offset, c.boundary, &start, &end), QString::fromUtf8(c.expected))
            << c.offset << " " << c.boundary;
        EXPECT_EQ(start, c.start) << c.offset << " " << c.boundary;
        EXPECT_EQ(end, c.end) << c.offset << " " << c.boundary;
    }

    // Editing through the interface is a change like the user's.
    int changes = 0;
    QObject::connect(&edit, &Edit::changed, [&] { ++changes; });
    iface->editableTextInterface()->insertText(8, QStringLiteral("-Marić"));
    EXPECT_EQ(edit.text(), "Ana Anić-Marić");
    iface->setText(QAccessible::Value, QStringLiteral("Bora"));
    EXPECT_EQ(edit.text(), "Bora");
    EXPECT_EQ(changes, 2);
    text->setSelection(0, 1, 3);
    EXPECT_EQ(edit.selectedText(), "or");

    // Read-only: nothing through the interface changes it.
    edit.setReadOnly(true);
    EXPECT_TRUE(iface->state().readOnly);
    iface->setText(QAccessible::Value, QStringLiteral("Vesna"));
    iface->editableTextInterface()->deleteText(0, 2);
    EXPECT_EQ(edit.text(), "Bora");
    EXPECT_EQ(changes, 2);
}

// The focus coming into an edit by Tab, which selects its text, and going
// out of it, which drops the selection, tells assistive technology of the
// focus alone: a screen reader reads the label, then the text once. Run on
// an X display with an accessibility bus; offscreen there are no notices.
std::vector<QAccessible::Event> told;

TEST(EditAccessibility, TheFocusComingAndGoingIsToldAsTheFocusAlone)
{
    QWidget window;
    auto* before = new Edit(&window);
    auto* edit = new Edit(&window);
    edit->setGeometry(0, 30, 100, 20);
    edit->setText(QStringLiteral("Ana Anić"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QAccessible::setActive(true);
    if (!QAccessible::isActive())
        GTEST_SKIP() << "this platform has no accessibility";
    told.clear();
    // What reaches a bridge: a notice whose object still has an interface.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (event->accessibleInterface() != nullptr)
            told.push_back(event->type());
    });
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(edit->selectedText(), "Ana Anić");
    const std::vector<QAccessible::Event> in = std::exchange(told, {});
    before->setFocus(Qt::TabFocusReason);
    const std::vector<QAccessible::Event> out = std::exchange(told, {});
    // A select-all asked for the next focus comes with it, told the same.
    before->setText(QStringLiteral("10:15"));
    before->selectAllOnNextFocus();
    EXPECT_EQ(before->selectedText(), "");
    edit->setFocus(Qt::OtherFocusReason);
    told.clear();
    before->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(before->selectedText(), "10:15");
    const std::vector<QAccessible::Event> asked = std::exchange(told, {});
    // Afterwards a selection is told as ever.
    edit->setFocus(Qt::OtherFocusReason);
    told.clear();
    edit->setSelection(0, 3);
    QAccessible::installUpdateHandler(previous);

    EXPECT_EQ(std::count(asked.begin(), asked.end(), QAccessible::TextSelectionChanged), 0);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), QAccessible::Focus), 1);
    EXPECT_EQ(std::count(in.begin(), in.end(), QAccessible::TextSelectionChanged), 0);
    EXPECT_EQ(std::count(in.begin(), in.end(), QAccessible::Focus), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), QAccessible::TextSelectionChanged), 0);
    EXPECT_EQ(std::count(told.begin(), told.end(), QAccessible::TextSelectionChanged), 1);
}

} // namespace
} // namespace belvora::test

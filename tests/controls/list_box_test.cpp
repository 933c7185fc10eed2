// SPDX-License-Identifier: GPL-3.0-or-later
// The list box alone: mouse, keys, type-ahead, records, selection and
// scrolling, shown offscreen.
#include "platform/controls/list_box.h"
#include "tests/controls/qstring_printer.h"
#include "tests/support/list_box_probe.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace belvora::test {
namespace {

using controls::ListBox;

// The indexes of the selected entries, in order.
std::vector<int> selectedRows(const ListBox& list)
{
    // Built by walking the indexes, so the result is ascending and free of duplicates whatever
    // order the entries were clicked in. The tests can therefore compare it with a fixed vector.
    std::vector<int> rows;
    for (int i = 0; i < list.count(); ++i) {
        if (list.isEntrySelected(i))
            rows.push_back(i);
    }
    return rows;
}

// A shown, active list with extended selection, as the window uses it.
class ShownListBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Leaves empty room under the five entries, which the tests that press below the last one
        // need.
        list.resize(200, 120);
        for (const char* name : { "Ana", "Branko", "BOJAN", "borko", "Dragan" })
            list.addEntry(QString::fromUtf8(name));
        list.show();
        list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        list.setFocus();
    }

    // Presses and releases at the centre of the row. The point is in viewport coordinates, so the
    // row has to be in view.
    void click(int row, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(list.viewport(), button, modifiers, entryRect(list, row).center());
    }

    ListBox list;
    // Declared after the list because it connects to it when constructed; members are destroyed in
    // reverse, so the spy goes first. It counts from the start of the test, hence the clear()
    // after a preparing click.
    QSignalSpy clicks { &list, &ListBox::userClicked };
};

TEST_F(ShownListBox, AClickSelectsOneEntryAloneAndFiresAlsoOnTheSelectedEntry)
{
    // Two entries selected by the program give the click something to deselect; these calls do not
    // count as clicks.
    list.setEntrySelected(1, true);
    list.setEntrySelected(3, true);

    click(2);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 2 }));
    EXPECT_EQ(clicks.count(), 1);

    click(2);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 2 }));
    // The second click changes nothing in the selection, yet it fires: the signal follows the
    // user's click and not a change.
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(ShownListBox, CtrlClickTogglesOneEntryAndShiftClickSelectsARange)
{
    click(1);
    // The selection goes from {1} to {1, 3} and then, as Ctrl toggles entry 1 off, to {3}.
    click(3, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 1, 3 }));
    click(1, Qt::ControlModifier);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 3 }));
    // The click that deselected an entry counts like the two that selected.
    EXPECT_EQ(clicks.count(), 3);

    click(0);
    // The plain click on 0 drops entry 3 and becomes the fixed end of the range, so Shift on 2
    // takes 0 to 2. Two more clicks bring the count from 3 to 5.
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 0, 1, 2 }));
    EXPECT_EQ(clicks.count(), 5);
}

TEST_F(ShownListBox, AClickBelowTheEntriesNeitherFiresNorTouchesTheSelection)
{
    click(1);
    clicks.clear();
    const QRect last = entryRect(list, list.count() - 1);
    const QPoint below(last.center().x(), last.bottom() + 10);
    // These two checks guard the test itself: the point must lie inside the viewport and on no
    // entry, or the click would prove nothing.
    ASSERT_LT(below.y(), list.viewport()->height());
    ASSERT_EQ(list.entryAt(below), -1);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 1 }));
}

TEST_F(ShownListBox, DraggingSelectsOnlyFromAPressOnAnEntryAndThenFiresOnce)
{
    const auto centre = [this](int row) { return entryRect(list, row).center(); };
    // Selects entry 4 first, so a drag that wrongly took effect would show as a changed selection.
    click(4);
    clicks.clear();
    const QRect last = entryRect(list, list.count() - 1);
    const QPoint below(last.center().x(), last.bottom() + 10);
    // A press on empty space starts no selection, even when the pointer then crosses entries 2 and
    // 0 with the button held.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, below);
    QTest::mouseMove(list.viewport(), centre(2));
    QTest::mouseMove(list.viewport(), centre(0));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 4 }));
    EXPECT_EQ(clicks.count(), 0);

    // Pressed on 1 and dragged over 2 to 3: the range grows with the pointer, but the whole
    // gesture counts as one click.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, centre(1));
    QTest::mouseMove(list.viewport(), centre(2));
    QTest::mouseMove(list.viewport(), centre(3));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, centre(3));
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 1, 2, 3 }));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ShownListBox, TheRightButtonNeitherFiresNorTouchesTheSelection)
{
    click(1);
    clicks.clear();
    click(3, {}, Qt::RightButton);
    // Shift is tried as well, because with the left button it would select the range 1 to 3.
    click(3, Qt::ShiftModifier, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 1 }));
    // The current entry must stay too; had it moved to 3, the next arrow key would start from the
    // wrong place.
    EXPECT_EQ(list.currentEntry(), 1);
}

TEST_F(ShownListBox, KeyboardMovesFire)
{
    click(1);
    clicks.clear();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 2 }));
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up);
    // Down went from 1 to 2, then Up twice from 2 to 1 to 0. Each step replaces the selection and
    // fires once, three in all.
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 0 }));
    EXPECT_EQ(clicks.count(), 3);
}

TEST_F(ShownListBox, TypeAheadSelectsTheFirstEntryWithThePrefixAloneAndAPauseStartsANewPrefix)
{
    // Entries 0 and 4 match neither prefix, so finding one also shows that the earlier selection
    // is dropped.
    list.setEntrySelected(0, true);
    list.setEntrySelected(4, true);

    // "b" alone would find "Branko"; "bo" goes on to "BOJAN".
    QTest::keyClicks(&list, QStringLiteral("bo"));
    // Letter case is ignored: "bo" finds "BOJAN" at 2, which comes before "borko" at 3.
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 2 }));
    // One signal for each key that found an entry: "b" went to 1 and "bo" to 2.
    EXPECT_EQ(clicks.count(), 2);

    // Without the pause "bod" would match nothing; after it, "d" is a prefix
    // of its own.
    QTest::qWait(600);
    QTest::keyClicks(&list, QStringLiteral("d"));
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 4 }));
    EXPECT_EQ(clicks.count(), 3);
}

TEST_F(ShownListBox, TypeAheadSearchesFromTheFirstEntryAndARepeatedLetterLengthensThePrefix)
{
    // "BOJAN" and "borko" below the current "Branko" also begin with "b", and
    // "Bbranka" at the end begins with "bb": the search always starts at the
    // first entry, with every letter typed so far.
    list.addEntry(QStringLiteral("Bbranka"));
    // Starts on "BOJAN". A search going on from the current entry would find "borko" at 3 for the
    // first "b", where the expected answer is 1.
    click(2);
    clicks.clear();
    // The steps build on each other and must run in this order, because without a pause a letter
    // joins the prefix already typed. The second "b" makes "bb" and goes to 5 instead of stepping
    // to the next entry with "b".
    const struct {
        const char* typed;
        bool pauseFirst;
        int entry;
    } steps[] = {
        { "b", false, 1 }, { "b", false, 5 }, // "bb"
        { "b", true, 1 }, // "b" again after a pause
        { "o", false, 2 }, // "bo"
        { "x", false, 2 }, // "box" matches nothing and changes nothing
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.typed);
        if (step.pauseFirst)
            QTest::qWait(600);
        QTest::keyClicks(&list, QString::fromLatin1(step.typed));
        EXPECT_EQ(selectedRows(list), std::vector<int>({ step.entry }));
        // The current entry moves along with the selection, and both stay on 2 when "box" finds
        // nothing.
        EXPECT_EQ(list.currentEntry(), step.entry);
    }
    // Five keys, four signals: the "x" that matched nothing does not fire.
    EXPECT_EQ(clicks.count(), 4);
}

TEST_F(ShownListBox, ProgramChangesNeverFire)
{
    list.setEntrySelected(1, true);
    list.setEntrySelected(2, true);
    list.setEntrySelected(2, false);
    // Entry 1 is selected at this point and loses its selection through the new text; even that
    // change must stay silent.
    list.replaceText(1, QStringLiteral("Bane"));
    list.deselectAll();
    list.addEntry(QStringLiteral("Zoran"));
    list.addEntry(QStringLiteral("Zlata"), 7);
    list.scrollToTop(3);
    list.removeEntry(0);
    list.clear();
    EXPECT_EQ(clicks.count(), 0);
}

TEST(ListBoxBasics, ReplacingTextKeepsTheRecordAndLeavesOnlyThatEntryUnselected)
{
    ListBox list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.addEntry(QStringLiteral("a"), 1);
    list.addEntry(QStringLiteral("b"), 2);
    list.addEntry(QStringLiteral("c"), 3);
    for (int i = 0; i < 3; ++i)
        list.setEntrySelected(i, true);
    list.replaceText(1, QStringLiteral("x"));
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.entryText(1), "x");
    // The record is untouched: entry 1 was added with 2 and still holds 2 under its new text.
    EXPECT_EQ(list.record<int>(1), 2);
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 0, 2 }));
}

TEST(ListBoxBasics, FirstSelectedIsTheLowestSelectedIndexOrMinusOne)
{
    ListBox list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < 6; ++i)
        list.addEntry(QString::number(i));
    EXPECT_EQ(list.firstSelected(), -1);
    EXPECT_FALSE(list.hasSelection());
    // Selected in the order 4, 5, 2, so that the lowest index is neither the middle one nor the
    // first one selected.
    list.setEntrySelected(4, true);
    list.setEntrySelected(5, true);
    list.setEntrySelected(2, true);
    EXPECT_EQ(list.firstSelected(), 2);
    EXPECT_TRUE(list.hasSelection());
    list.setEntrySelected(2, false);
    // With 2 deselected the answer moves up to the next selected index, 4, and not to -1.
    EXPECT_EQ(list.firstSelected(), 4);
    list.deselectAll();
    EXPECT_EQ(list.firstSelected(), -1);
}

TEST(ListBoxBasics, SelectingByTextSelectsExactlyTheEqualEntriesAndReturnsTheLast)
{
    ListBox list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Equal entries in runs, one at each end, and near misses in case and
    // length.
    for (const char* text : { "Ana", "Ana", "ana", "Bora", "Ana", "Ana ", "Ana", "Ana" })
        list.addEntry(QString::fromUtf8(text));
    const struct {
        const char* text;
        // Both the rows and the last of them are checked: "Ana" stands at 0, 1, 4, 6 and 7 and
        // returns 7, while "ana" at 2 and "Ana " at 5 are different texts. A text found nowhere
        // gives -1 and leaves nothing selected.
        std::vector<int> selected;
        int last;
    } cases[] = {
        { "Ana", { 0, 1, 4, 6, 7 }, 7 },
        { "ana", { 2 }, 2 },
        { "Bora", { 3 }, 3 },
        { "Nema", {}, -1 },
        { "", {}, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Whatever was selected before is deselected.
        for (int i = 0; i < list.count(); ++i)
            list.setEntrySelected(i, i % 2 == 1);
        // Before this call the odd rows 1, 3, 5 and 7 are selected and the even ones not, whatever
        // the previous case left. For "Ana" the call must therefore drop 3 and 5, keep 1 and 7 and
        // add 0, 4 and 6.
        EXPECT_EQ(list.selectEntriesWithText(QString::fromUtf8(c.text)), c.last);
        EXPECT_EQ(selectedRows(list), c.selected);
    }
}

// A record that counts its living copies.
struct Counted {
    // Shared by all copies, so a test can tell how many exist without reaching into the list. A
    // record leaked in one test would also upset the counts of the next.
    static inline int live = 0;
    explicit Counted(int id)
        : id(id)
    {
        ++live;
    }
    // Declaring the copy constructor suppresses the implicit move constructor, so a record passed
    // on as a temporary is copied and counted here as well.
    Counted(const Counted& other)
        : id(other.id)
    {
        ++live;
    }
    // Assignment leaves the count alone, since both objects exist before and after it.
    Counted& operator=(const Counted&) = default;
    ~Counted() { --live; }
    int id;
};

TEST(ListBoxRecords, EntriesOwnTheirRecordsAndReleaseThemWhenRemoved)
{
    {
        // The inner block ends the list's life before the last check, which thereby covers the
        // destructor.
        ListBox list;
        for (int id = 0; id < 4; ++id)
            list.addEntry(QString::number(id), Counted(id));
        // The temporaries passed to addEntry are gone by now, so four living copies mean exactly
        // one for each entry.
        EXPECT_EQ(Counted::live, 4);

        // record() gives a reference into the list: the 20 written here is read back below from
        // the entry's new place.
        list.record<Counted>(2).id = 20;
        list.removeEntry(1);
        EXPECT_EQ(Counted::live, 3);
        // Removing entry 1 moves entry 2 into its place with its record and its text, so index 1
        // now holds 20 and "2".
        EXPECT_EQ(list.record<Counted>(1).id, 20);
        EXPECT_EQ(list.entryText(1), "2");

        list.clear();
        EXPECT_EQ(Counted::live, 0);

        // A cleared list takes records again; this one is left for the destructor to release.
        list.addEntry(QStringLiteral("x"), Counted(9));
        EXPECT_EQ(Counted::live, 1);
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(ListBoxRecords, ARecordHeldByASharedPointerIsReleasedWithItsEntry)
{
    auto shared = std::make_shared<int>(5);
    ListBox list;
    list.addEntry(QStringLiteral("a"), shared);
    // One owner is the local variable and the other the copy in the list; a count of 3 would mean
    // a stray copy.
    EXPECT_EQ(shared.use_count(), 2);
    list.removeEntry(0);
    EXPECT_EQ(shared.use_count(), 1);
}

// A plain record as large as a visit, so that a chunk holds few of them.
struct Large {
    int id;
    // With an int of four bytes this makes the record 4096 bytes.
    char rest[4092];
};

TEST(ListBoxRecords, RecordsReadIntoTheRoomBecomeEntriesOnlyWhenCommitted)
{
    ListBox list;
    int next = 0;
    std::size_t firstRoom = 0;
    // Loads 150 records the way a file loader does: fill the room, commit.
    while (next < 150) {
        // Asked for again in each round, because a commit uses up places and the room may then lie
        // in another chunk. An empty room would make the loop run for ever, hence the check that
        // follows.
        const std::span<Large> room = list.recordRoom<Large>();
        ASSERT_FALSE(room.empty());
        if (firstRoom == 0)
            firstRoom = room.size();
        // The last round may be offered more room than there are records left, so it takes only
        // 150 - next of them.
        const std::size_t take = std::min<std::size_t>(room.size(), 150 - next);
        // All ids are written before the first commit, while next still stands at the start of
        // this batch; the commits below advance it.
        for (std::size_t i = 0; i < take; ++i)
            room[i].id = next + static_cast<int>(i);
        // Commits take the records in the order they lie in the room, and each adds one entry. The
        // text counts along with the ids, so record i ends up under the text i.
        for (std::size_t i = 0; i < take; ++i)
            list.commitEntry(QString::number(next++));
    }
    // If the first room held all 150, the checks below would say nothing about entries in
    // different chunks.
    ASSERT_LT(firstRoom, 150u) << "the load must cross chunks";
    ASSERT_EQ(list.count(), 150);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(list.record<Large>(i).id, i) << i;

    // A record read into the room but not committed is no entry; the next
    // entry takes its place.
    list.recordRoom<Large>()[0].id = -1;
    EXPECT_EQ(list.count(), 150);
    list.addEntry(QStringLiteral("x"), Large { 999, {} });
    // The entry holds 999 and not the -1 left in the room, so the uncommitted record was
    // overwritten.
    EXPECT_EQ(list.record<Large>(150).id, 999);

    // Removing shifts the later records down across chunk boundaries.
    list.removeEntry(10);
    // Entry 10 goes first, so this removal of 0 does not change which record was meant: exactly
    // the ids 10 and 0 disappear.
    list.removeEntry(0);
    ASSERT_EQ(list.count(), 149);
    // Rows 0 to 8 lost one entry before them and hold the ids 1 to 9.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(list.record<Large>(i).id, i + 1) << i;
    // From row 9 on two entries are missing, so the id is i + 2: row 9 holds 11 and row 147 holds
    // 149. The 999 added last follows at 148.
    for (int i = 9; i < 148; ++i)
        ASSERT_EQ(list.record<Large>(i).id, i + 2) << i;
    EXPECT_EQ(list.entryText(147), "149");
    EXPECT_EQ(list.record<Large>(148).id, 999);

    // Emptying by removal releases the chunks and the list fills again.
    while (list.count() > 0)
        list.removeEntry(list.count() - 1);
    // The emptied list gives out room again, and the first commit becomes entry 0.
    list.recordRoom<Large>()[0].id = 7;
    list.commitEntry(QStringLiteral("again"));
    EXPECT_EQ(list.record<Large>(0).id, 7);
}

class ShownLongList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed size keeps the number of visible rows the same throughout; fifty entries are far
        // more than fit, so the list has to scroll.
        list.setFixedSize(200, 97);
        for (int i = 0; i < 50; ++i)
            list.addEntry(QString::number(i));
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    // Whole rows only: the division drops an entry that is cut off at the bottom edge. With 13
    // pixels a row, a viewport of 91 to 103 pixels gives 7.
    [[nodiscard]] int visibleRows() const { return list.viewport()->height() / list.itemHeight(); }

    ListBox list;
};

TEST_F(ShownLongList, EveryEntryHasTheItemHeight)
{
    EXPECT_EQ(list.itemHeight(), 13);
    // Row 49 lies below the visible part, so the height must also be right for entries not on
    // screen.
    for (int row : { 0, 1, 49 })
        EXPECT_EQ(entryRect(list, row).height(), 13) << row;

    list.setItemHeight(20);
    EXPECT_EQ(entryRect(list, 1).height(), 20);
    // The distance between two tops equals the height, so entries lie edge to edge without a gap.
    EXPECT_EQ(entryRect(list, 1).top() - entryRect(list, 0).top(), 20);
}

TEST_F(ShownLongList, ScrollToTopMakesTheEntryTheTopOneAsFarAsTheListCanScroll)
{
    // Guards for the cases below: with one visible row, or with all fifty, the limits of scrolling
    // would not be tested.
    ASSERT_GT(visibleRows(), 1);
    ASSERT_LT(visibleRows(), 50);
    // The highest possible top entry is 50 less the visible rows. With 7 visible that is 43: index
    // 42 and 43 come to the top themselves, while 49 stops at 43. The cases run on one list, so
    // the second also scrolls back up.
    const struct {
        int index;
        int top;
    } cases[] = {
        { 10, 10 },
        { 0, 0 },
        { 49 - visibleRows(), 49 - visibleRows() },
        { 50 - visibleRows(), 50 - visibleRows() },
        { 49, 50 - visibleRows() },
    };
    for (const auto& c : cases) {
        list.scrollToTop(c.index);
        EXPECT_EQ(topEntry(list), c.top) << c.index;
    }
    // The last entry is then fully visible.
    list.scrollToTop(49);
    // QRect::bottom() is the last pixel row inside the rectangle, so it is compared with the
    // height less one.
    EXPECT_LE(entryRect(list, 49).bottom(), list.viewport()->height() - 1);
}

TEST_F(ShownLongList, TheScrollRangeFollowsEntriesAddedAndRemovedOneByOne)
{
    const int visible = visibleRows();
    // A new last entry can be scrolled to and shows whole.
    list.addEntry(QStringLiteral("50"));
    list.scrollToTop(50);
    EXPECT_EQ(topEntry(list), 51 - visible);
    EXPECT_LE(entryRect(list, 50).bottom(), list.viewport()->height() - 1);
    // The scroll bar counts in entries and not in pixels, so its maximum is the index of the
    // highest possible top entry.
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 51 - visible);

    // Removing entries while scrolled to the end never leaves the list
    // scrolled past its last entry.
    while (list.count() > 10)
        list.removeEntry(list.count() - 1);
    // With 10 entries left and 7 visible the top is 3. The max() covers a viewport that would hold
    // all ten, where the top stays 0.
    EXPECT_EQ(topEntry(list), std::max(0, 10 - visible));
    // Drawing and hit testing must still agree after the list has scrolled itself back.
    EXPECT_EQ(list.entryAt(entryRect(list, 9).center()), 9);
    while (list.count() > 0)
        list.removeEntry(0);
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 0);
}

TEST_F(ShownLongList, DraggingAboveTheTopSelectsOnUpwards)
{
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.scrollToTop(20);
    ASSERT_EQ(topEntry(list), 20);
    // Entry 23 is the fourth row shown when 20 is at the top.
    const QPoint start = entryRect(list, 23).center();
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, start);
    // Three rows above the top edge is entry 17.
    QTest::mouseMove(list.viewport(), QPoint(start.x(), -3 * list.itemHeight() + 1));
    // The height is -3 * 13 + 1 = -38. Above the top edge, -1 to -13 is entry 19, -14 to -26 is 18
    // and -27 to -39 is 17, so the point lies just inside 17 and the range runs from there down to
    // 23.
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(start.x(), -3 * list.itemHeight() + 1));
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 17, 18, 19, 20, 21, 22, 23 }));
}

TEST_F(ShownLongList, ShiftClickUpwardsOnAnEntrysLastPixelTakesThatEntry)
{
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entryRect(list, 4).center());
    const QRect target = entryRect(list, 1);
    // bottom() is the last pixel row that still belongs to entry 1; one further down is entry 2.
    // An error of one pixel would give the range 2 to 4.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(target.center().x(), target.bottom()));
    EXPECT_EQ(selectedRows(list), std::vector<int>({ 1, 2, 3, 4 }));
    EXPECT_EQ(list.currentEntry(), 1);
}

// A key pressed in a list of 20 entries, 7 of them shown, after a plain
// click on the first of `clicked` and Ctrl+clicks on the others.
struct ListKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // An index named twice is toggled twice: { 5, 8, 8 } leaves only 5 selected but the focus on
    // 8, the state needed to tell Space from Ctrl+Space.
    std::vector<int> clicked;
    std::vector<int> selection;
    int current;
    // True also when the selection stays as it was, as with Ctrl and an arrow key, where only the
    // focus moves.
    bool fires;
};

void PrintTo(const ListKey& key, std::ostream* out)
{
    *out << key.name;
}

class ListKeys : public ::testing::TestWithParam<ListKey> { };

// The keys of an extended-selection list box and no others: the moves alone
// (Left and Right as Up and Down), with Shift a range, with Ctrl the focus
// alone; Space selects the focused entry alone and Ctrl+Space toggles it.
TEST_P(ListKeys, TakesOnlyTheKeysOfAnExtendedSelectionListBox)
{
    const ListKey& c = GetParam();
    ListBox list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.setFixedSize(200, 97);
    for (int i = 0; i < 20; ++i)
        list.addEntry(QStringLiteral("Klijent %1").arg(i));
    list.show();
    list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.setFocus();
    // The expected results of the page keys rest on seven rows, so the test stops here if the
    // height or the frame gives another number.
    ASSERT_EQ(list.viewport()->height() / list.itemHeight(), 7);
    for (std::size_t i = 0; i < c.clicked.size(); ++i) {
        // Brings the entry into view so that it can be clicked, and thereby fixes what the page
        // keys start from. With 5 at the top the rows 5 to 11 show, so PageDown goes to 11.
        list.scrollToTop(c.clicked[i]);
        // The first click is plain and makes its entry the only one selected; Ctrl on the later
        // ones toggles them without dropping the others.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
            entryRect(list, c.clicked[i]).center());
    }
    // A known text on the clipboard shows whether a key copied something, as Ctrl+C does in Qt's
    // item views by default.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Created after the clicks, so that only the tested key is counted.
    QSignalSpy clicks(&list, &ListBox::userClicked);

    QTest::keyClick(&list, c.key, c.modifiers);

    EXPECT_EQ(selectedRows(list), c.selection);
    EXPECT_EQ(list.currentEntry(), c.current);
    EXPECT_EQ(clicks.count(), c.fires ? 1 : 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// Both ends are included: range(4, 10) gives the seven rows from 4 to 10. A first above the last
// gives an empty vector.
std::vector<int> range(int first, int last)
{
    std::vector<int> rows;
    for (int i = first; i <= last; ++i)
        rows.push_back(i);
    return rows;
}

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;

// Some cases differ only in what was clicked. After { 5, 8 } entry 8 is selected, so Ctrl+Space
// takes it out and leaves 5; after { 5, 8, 8 } it is not, so the same key adds it. A key that is
// not taken must leave the selection, the current entry and the count as they were.
INSTANTIATE_TEST_SUITE_P(Cases, ListKeys,
    ::testing::Values(ListKey { "Down", Qt::Key_Down, None, { 5 }, { 6 }, 6, true },
        ListKey { "Up", Qt::Key_Up, None, { 5 }, { 4 }, 4, true },
        ListKey { "LeftIsUp", Qt::Key_Left, None, { 5 }, { 4 }, 4, true },
        ListKey { "RightIsDown", Qt::Key_Right, None, { 5 }, { 6 }, 6, true },
        ListKey { "PageDown", Qt::Key_PageDown, None, { 5 }, { 11 }, 11, true },
        ListKey { "PageUp", Qt::Key_PageUp, None, { 10 }, { 4 }, 4, true },
        ListKey { "Home", Qt::Key_Home, None, { 5, 8 }, { 0 }, 0, true },
        ListKey { "End", Qt::Key_End, None, { 5 }, { 19 }, 19, true },
        ListKey { "ShiftDown", Qt::Key_Down, Shift, { 5 }, { 5, 6 }, 6, true },
        ListKey { "ShiftUp", Qt::Key_Up, Shift, { 5 }, { 4, 5 }, 4, true },
        ListKey { "ShiftPageUp", Qt::Key_PageUp, Shift, { 10 }, range(4, 10), 4, true },
        ListKey { "ShiftPageDown", Qt::Key_PageDown, Shift, { 5 }, range(5, 11), 11, true },
        ListKey { "ShiftHome", Qt::Key_Home, Shift, { 5 }, range(0, 5), 0, true },
        ListKey { "ShiftEnd", Qt::Key_End, Shift, { 5 }, range(5, 19), 19, true },
        ListKey { "CtrlDownMovesTheFocusAlone", Qt::Key_Down, Ctrl, { 5 }, { 5 }, 6, true },
        ListKey { "CtrlEndMovesTheFocusAlone", Qt::Key_End, Ctrl, { 5 }, { 5 }, 19, true },
        ListKey { "SpaceSelectsTheFocusedEntryAlone", Qt::Key_Space, None, { 5, 8, 8 }, { 8 }, 8, true },
        ListKey { "CtrlSpaceDeselects", Qt::Key_Space, Ctrl, { 5, 8 }, { 5 }, 8, true },
        ListKey { "CtrlSpaceSelects", Qt::Key_Space, Ctrl, { 5, 8, 8 }, { 5, 8 }, 8, true },
        ListKey { "CtrlAIsNotTaken", Qt::Key_A, Ctrl, { 5 }, { 5 }, 5, false },
        ListKey { "CtrlCIsNotTaken", Qt::Key_C, Ctrl, { 5 }, { 5 }, 5, false },
        ListKey { "ShiftSpaceIsNotTaken", Qt::Key_Space, Shift, { 5, 8, 8 }, { 5 }, 8, false },
        ListKey { "AltDownIsNotTaken", Qt::Key_Down, Qt::AltModifier, { 5 }, { 5 }, 5, false },
        ListKey { "EscapeIsNotTaken", Qt::Key_Escape, None, { 5, 8 }, { 5, 8 }, 8, false },
        ListKey { "EnterIsNotTaken", Qt::Key_Return, None, { 5 }, { 5 }, 5, false }),
    [](const ::testing::TestParamInfo<ListKey>& info) { return std::string(info.param.name); });

TEST_F(ShownLongList, HomeEndAndPageKeysMoveAndKeepTheCurrentEntryInView)
{
    list.setFocus();
    QSignalSpy clicks(&list, &ListBox::userClicked);
    list.setEntrySelected(0, true);
    // A page is one row less than what is visible, so one entry stays in view as a link: 6 for 7
    // rows.
    const int page = visibleRows() - 1;
    // Each step starts where the one before ended. With a page of 6 the entries are 49, 0, 6, 12,
    // 6 and 7.
    const struct {
        Qt::Key key;
        int entry;
    } steps[] = {
        { Qt::Key_End, 49 },
        { Qt::Key_Home, 0 },
        { Qt::Key_PageDown, page },
        { Qt::Key_PageDown, 2 * page },
        { Qt::Key_PageUp, page },
        { Qt::Key_Down, page + 1 },
    };
    int fired = 0;
    for (const auto& step : steps) {
        QTest::keyClick(&list, step.key);
        EXPECT_EQ(list.currentEntry(), step.entry) << step.key;
        EXPECT_EQ(selectedRows(list), std::vector<int>({ step.entry })) << step.key;
        // Counts up with the steps, so a key that fired twice or not at all fails at its own step.
        EXPECT_EQ(clicks.count(), ++fired) << step.key;
        // Read after the key, because scrolling moves the rectangles. Top and bottom together show
        // that the entry is visible whole and not just partly.
        const QRect shown = entryRect(list, step.entry);
        EXPECT_GE(shown.top(), 0) << step.key;
        EXPECT_LE(shown.bottom(), list.viewport()->height() - 1) << step.key;
    }
}

} // namespace
} // namespace belvora::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The list box as assistive technology sees it: a list with its entries as
// items, and the notices it gives when the user moves and selects.
#include "platform/controls/list_box.h"
#include "tests/controls/qstring_printer.h"
#include "tests/support/list_box_probe.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace belvora::test {
namespace {

using controls::ListBox;

// What an accessibility client was told: the kind of each notice and the
// item it names.
struct Notice {
    // For a list entry the child is its row, counted from 0; the object alone does not tell
    // entries apart.
    QAccessible::Event type;
    QObject* object;
    int child;
};
// Global because the update handler is a plain function pointer and cannot carry the fixture. It
// has to be emptied between tests, since the notices hold raw pointers to a list that dies with
// its fixture.
std::vector<Notice> notices;

// A notice made on an entry's own item stands for its list and row. One
// whose object has no valid interface is dropped, as the bridges drop it.
void record(QAccessibleEvent* event)
{
    if (event->accessibleInterface() == nullptr)
        return;
    QObject* object = event->object();
    int child = event->child();
    if (object == nullptr) {
        QAccessibleInterface* item = event->accessibleInterface();
        QAccessibleInterface* parent = item != nullptr ? item->parent() : nullptr;
        if (parent == nullptr)
            return;
        object = parent->object();
        child = parent->indexOfChild(item);
    }
    notices.push_back({ event->type(), object, child });
}

class ListBoxAccessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setSelectionMode(QAbstractItemView::ExtendedSelection);
        list.setAccessibleName(QStringLiteral("Klijenti"));
        list.resize(200, 60); // four whole entries of 13 pixels
        for (const char* name : { "Ana", "Branko", "Ceca", "Dragan", "Ema", "Filip" })
            list.addEntry(QString::fromUtf8(name));
        list.show();
        list.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        // The focused state and the focus notices depend on the list having the keyboard focus,
        // which in turn needs the active window awaited above.
        list.setFocus();
        // Qt owns and caches the interface, so the fixture keeps a plain pointer and does not
        // delete it.
        iface = QAccessible::queryAccessibleInterface(&list);
        ASSERT_NE(iface, nullptr);
    }

    void TearDown() override
    {
        // Puts back the handler that listen() replaced, before the list is destroyed, so its
        // destruction is not recorded. In a test that did not listen, previous_ is null and this
        // leaves no handler installed.
        QAccessible::installUpdateHandler(previous_);
        QAccessible::setActive(false);
        notices.clear();
    }

    // Starts listening as an accessibility client does. False where the
    // platform has no accessibility (offscreen): nothing is announced there.
    bool listen()
    {
        notices.clear();
        QAccessible::setActive(true);
        previous_ = QAccessible::installUpdateHandler(&record);
        return QAccessible::isActive();
    }

    // Finds a matching notice anywhere in the record, whatever the order or number. Notices pile
    // up, so a test clears them before each step whose own effect it wants to see.
    bool told(QAccessible::Event type, int child) const
    {
        for (const Notice& notice : notices) {
            if (notice.type == type && notice.object == &list && notice.child == child)
                return true;
        }
        return false;
    }

    ListBox list;
    QAccessibleInterface* iface = nullptr;

private:
    QAccessible::UpdateHandler previous_ = nullptr;
};

// A list on Windows; on the Linux desktop a table of one column, whose size a
// screen reader reads from the table instead of counting its items one
// request each.
#ifdef Q_OS_WIN
constexpr QAccessible::Role listRole = QAccessible::List;
constexpr QAccessible::Role entryRole = QAccessible::ListItem;
#else
constexpr QAccessible::Role listRole = QAccessible::Table;
constexpr QAccessible::Role entryRole = QAccessible::Cell;
#endif

TEST_F(ListBoxAccessibility, IsANamedListWhoseItemsAreItsEntries)
{
    EXPECT_EQ(iface->role(), listRole);
    EXPECT_EQ(iface->text(QAccessible::Name), "Klijenti");
    EXPECT_TRUE(iface->state().extSelectable);
    ASSERT_EQ(iface->childCount(), 6);
    for (int row = 0; row < 6; ++row) {
        QAccessibleInterface* item = iface->child(row);
        ASSERT_NE(item, nullptr) << row;
        EXPECT_EQ(item->role(), entryRole);
        EXPECT_EQ(item->text(QAccessible::Name), list.entryText(row));
        EXPECT_EQ(item->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(item), row);
        // The same item each time it is asked for.
        EXPECT_EQ(iface->child(row), item);
    }
    EXPECT_EQ(iface->child(6), nullptr);
    EXPECT_EQ(iface->child(-1), nullptr);

    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(table->columnCount(), 1);
    EXPECT_EQ(table->cellAt(2, 0), iface->child(2));
}

TEST_F(ListBoxAccessibility, ItemsTellTheirSelectionFocusAndWhetherTheyAreShown)
{
    list.setEntrySelected(1, true);
    list.setEntrySelected(3, true);
    // NoUpdate moves the current entry without touching the selection, so rows 1 and 3 stay
    // selected while only row 3 has the focus.
    list.selectionModel()->setCurrentIndex(list.model()->index(3, 0), QItemSelectionModel::NoUpdate);

    EXPECT_FALSE(iface->child(0)->state().selected);
    EXPECT_TRUE(iface->child(1)->state().selected);
    EXPECT_TRUE(iface->child(3)->state().selected);
    EXPECT_TRUE(iface->child(3)->state().focused);
    EXPECT_FALSE(iface->child(1)->state().focused);
    EXPECT_EQ(iface->focusChild(), iface->child(3));
    EXPECT_FALSE(iface->child(0)->state().offscreen);
    EXPECT_TRUE(iface->child(5)->state().offscreen); // below the fourth row

    QAccessibleTableInterface* table = iface->tableInterface();
    EXPECT_EQ(table->selectedRows(), (QList<int> { 1, 3 }));
    EXPECT_EQ(table->selectedCellCount(), 2);
    EXPECT_EQ(iface->child(1)->tableCellInterface()->rowIndex(), 1);
    EXPECT_TRUE(iface->child(1)->tableCellInterface()->isSelected());

    // A point on the screen finds the entry drawn there.
    const QPoint onCeca = list.viewport()->mapToGlobal(entryRect(list, 2).center());
    EXPECT_EQ(iface->childAt(onCeca.x(), onCeca.y()), iface->child(2));
    // The item's rectangle is in screen coordinates too; equal centres show that finding by point
    // and reporting the place agree.
    EXPECT_EQ(iface->child(2)->rect().center(), onCeca);
}

TEST_F(ListBoxAccessibility, ItemsFollowTheEntriesWhenTheyMoveOrChange)
{
    // Fetched before the removal so that an item for row 2 already exists; afterwards row 2 must
    // answer with "Dragan" and not with the name it had.
    QAccessibleInterface* third = iface->child(2);
    ASSERT_EQ(third->text(QAccessible::Name), "Ceca");

    list.removeEntry(0);
    EXPECT_EQ(iface->childCount(), 5);
    EXPECT_EQ(iface->child(2)->text(QAccessible::Name), "Dragan");
    EXPECT_EQ(iface->indexOfChild(iface->child(4)), 4);

    // Row 1 is "Ceca" by now, moved up from row 2 by the removal.
    list.replaceText(1, QStringLiteral("Cveta"));
    EXPECT_EQ(iface->child(1)->text(QAccessible::Name), "Cveta");

    list.clear();
    EXPECT_EQ(iface->childCount(), 0);
    EXPECT_EQ(iface->child(0), nullptr);
}

// Run on a real X display by its own test entry.
TEST_F(ListBoxAccessibility, TheUsersSelectionAndMovesAreAnnounced)
{
    if (!listen())
        GTEST_SKIP() << "this platform has no accessibility; the X display run checks the notices";
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entryRect(list, 2).center());
    EXPECT_TRUE(told(QAccessible::SelectionAdd, 2));
    EXPECT_TRUE(told(QAccessible::Focus, 2));

    notices.clear();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_TRUE(told(QAccessible::Focus, 3));
    EXPECT_TRUE(told(QAccessible::SelectionAdd, 3));
    EXPECT_TRUE(told(QAccessible::SelectionRemove, 2));

    notices.clear();
    list.replaceText(3, QStringLiteral("Dara"));
    EXPECT_TRUE(told(QAccessible::NameChanged, 3));

    // Coming back into the list names the entry the user is on.
    QWidget other(list.window());
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    notices.clear();
    list.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(told(QAccessible::Focus, 3));
    // Qt's own notice of the list's focus, which names no entry, is held
    // back: none comes after the entry's.
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().type, QAccessible::Focus);
    EXPECT_EQ(notices.back().child, 3);
    EXPECT_FALSE(told(QAccessible::Focus, -1));
}

// Every assistive path that selects is the user's own act: a row selected
// through the table, or an item pressed or toggled, is a click on the entry
// (Ctrl+Space where the list selects more than one), and fires userClicked
// like one. A refusal changes nothing.
TEST_F(ListBoxAccessibility, ASelectionByAScreenReaderIsTheUsersClick)
{
    int clicks = 0;
    QObject::connect(&list, &ListBox::userClicked, [&] { ++clicks; });
    QAccessibleTableInterface* table = iface->tableInterface();
    list.setEntrySelected(0, true);

    EXPECT_TRUE(table->selectRow(4));
    EXPECT_EQ(table->selectedRows(), QList<int> { 4 });
    EXPECT_EQ(list.currentEntry(), 4);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(table->selectRow(1));
    EXPECT_EQ(table->selectedRows(), QList<int> { 1 });
    EXPECT_EQ(clicks, 2);
    // Shift+Down then runs from the entry selected.
    QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(table->selectedRows(), (QList<int> { 1, 2 }));
    clicks = 0;
    EXPECT_TRUE(table->unselectRow(2));
    EXPECT_EQ(table->selectedRows(), QList<int> { 1 });
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(table->unselectRow(3)); // not selected
    EXPECT_FALSE(table->selectRow(6));

    // An item's own actions: the press of UI Automation's Invoke, the toggle
    // its SelectionItem.Select uses on an item not yet selected.
    QAccessibleActionInterface* fourth = iface->child(3)->actionInterface();
    ASSERT_NE(fourth, nullptr);
    EXPECT_TRUE(fourth->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    clicks = 0;
    fourth->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(table->selectedRows(), QList<int> { 3 });
    fourth->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(table->selectedRows(), QList<int> {});
    fourth->doAction(QAccessibleActionInterface::toggleAction());
    iface->child(5)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(table->selectedRows(), QList<int> { 5 });
    EXPECT_EQ(clicks, 4);

    // Refused: nothing moves, nothing fires.
    bool allowed = false;
    list.setAssistiveGuard([&] { return allowed; });
    clicks = 0;
    EXPECT_FALSE(table->selectRow(0));
    EXPECT_FALSE(table->unselectRow(5));
    iface->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    iface->child(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(table->selectedRows(), QList<int> { 5 });
    EXPECT_EQ(list.currentEntry(), 5);
    EXPECT_EQ(clicks, 0);
    allowed = true;

    // A single-selection list keeps one; a toggle there is a click.
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    EXPECT_TRUE(table->selectRow(0));
    EXPECT_EQ(table->selectedRows(), QList<int> { 0 });
    iface->child(2)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(table->selectedRows(), QList<int> { 2 });
    EXPECT_FALSE(table->unselectRow(2));
}

// The focus of a list with entries is on one of them, never on the list
// alone: a screen reader names that entry, and the list itself says it is
// not the focused one (else the reader counts every entry, one request
// each, to say how many there are).
TEST_F(ListBoxAccessibility, TheFocusIsOnTheCurrentEntryNeverOnTheListAlone)
{
    // Filled anew with the focus elsewhere: no entry is current, the
    // program selected the fifth.
    list.clear();
    for (const char* name : { "Ana", "Branko", "Ceca", "Dragan", "Ema", "Filip" })
        list.addEntry(QString::fromUtf8(name));
    list.setEntrySelected(4, true);
    list.clearFocus();
    ASSERT_EQ(list.currentEntry(), -1);

    list.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list.hasFocus());
    EXPECT_EQ(list.currentEntry(), 4);
    EXPECT_EQ(iface->focusChild(), iface->child(4));
    EXPECT_TRUE(iface->child(4)->state().focused);
    EXPECT_FALSE(iface->state().focused);
    EXPECT_TRUE(iface->state().focusable);

    // The program's current entry: the arrows go on from it, its selection
    // and the others' left alone.
    list.setCurrentEntry(1);
    EXPECT_EQ(iface->focusChild(), iface->child(1));
    EXPECT_EQ(list.firstSelected(), 4);
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentEntry(), 2);

    // An empty list has the focus itself.
    list.clear();
    EXPECT_TRUE(iface->state().focused);
    EXPECT_EQ(iface->focusChild(), nullptr);
}

} // namespace
} // namespace belvora::test

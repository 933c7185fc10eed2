// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/popup_menu.h"
#include "tests/controls/qstring_printer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace belvora::test {
namespace {

using controls::PopupMenu;

// A click with the right button, followed by the context menu request that
// the window system makes of it.
void rightClick(QWidget* widget, QPoint point)
{
    // QTest sends just the press and release, so the request that opens a menu has to be sent by
    // hand afterwards.
    QTest::mouseClick(widget, Qt::RightButton, {}, point);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
    QApplication::sendEvent(widget, &request);
}

// A window with a list and a button that share the menu, and an edit that
// does not.
class MenuWindow : public ::testing::Test {
protected:
    // The edit is left out of the attaching on purpose: the tests use it to show where the menu's
    // shortcut and right click must not reach.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        layout->addWidget(button);
        layout->addWidget(edit);
        list->addItems({ QStringLiteral("a"), QStringLiteral("b") });
        menu->attachTo(list);
        menu->attachTo(button);
        window.resize(200, 200);
        window.move(0, 0);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override
    {
        // A popup left open by a failed test would take the input of the next one.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Gives `widget` the focus and presses `key` there.
    void pressOn(QWidget* widget, Qt::Key key)
    {
        widget->setFocus();
        // A failed ASSERT leaves this helper but not the calling test. The key is then not sent,
        // and the counts in the test fail as well.
        ASSERT_EQ(QApplication::focusWidget(), widget);
        QTest::keyClick(widget, key);
    }

    // The order of these members matters. The window is built first, as it is the parent of the
    // widgets and the menu, and destroyed last, after the spy; it deletes its children itself.
    // `remove` needs the menu, and `removes` needs the action.
    QWidget window;
    QListWidget* list = new QListWidget(&window);
    QPushButton* button = new QPushButton(QStringLiteral("Nova"), &window);
    QLineEdit* edit = new QLineEdit(&window);
    PopupMenu* menu = new PopupMenu(&window);
    QAction* remove = menu->addItem(QStringLiteral("Brisanje"), QKeySequence(Qt::Key_Delete));
    QSignalSpy removes { remove, &QAction::triggered };
};

TEST_F(MenuWindow, ShortcutsActOnlyWhileAnAttachedControlHasTheFocus)
{
    pressOn(list, Qt::Key_Delete);
    EXPECT_EQ(removes.count(), 1);
    pressOn(button, Qt::Key_Delete);
    EXPECT_EQ(removes.count(), 2);

    // In the edit the key keeps its own meaning.
    edit->setText(QStringLiteral("ab"));
    // With the cursor in front of "a", Delete removes that letter and leaves "b".
    edit->setCursorPosition(0);
    pressOn(edit, Qt::Key_Delete);
    EXPECT_EQ(removes.count(), 2);
    EXPECT_EQ(edit->text(), "b");

    // Nor does it act with the focus nowhere in particular.
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(removes.count(), 2);
}

TEST_F(MenuWindow, AnItemAddedAfterAttachingAlsoActs)
{
    QAction* insert = menu->addItem(QStringLiteral("Nova"), QKeySequence(Qt::Key_Insert));
    QSignalSpy inserts(insert, &QAction::triggered);
    pressOn(list, Qt::Key_Insert);
    pressOn(button, Qt::Key_Insert);
    pressOn(edit, Qt::Key_Insert);
    // The list and the button count, the edit does not: two out of three key presses.
    EXPECT_EQ(inserts.count(), 2);
}

TEST_F(MenuWindow, TheRightButtonOnAnAttachedControlOpensTheMenuWhereClicked)
{
    const struct {
        QWidget* control;
        // A list receives its mouse events on its viewport, although the menu is attached to the
        // list itself. A button is its own target.
        QWidget* clicked;
    } cases[] = {
        { list, list->viewport() },
        { button, button },
    };
    for (const auto& c : cases) {
        const QPoint point(12, 8);
        rightClick(c.clicked, point);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        EXPECT_TRUE(menu->isVisible());
        // The menu's corner must lie at the clicked point in screen coordinates, whichever widget
        // took the click.
        EXPECT_EQ(menu->pos(), c.clicked->mapToGlobal(point)) << c.control->metaObject()->className();
        menu->close();
        EXPECT_FALSE(menu->isVisible());
    }

    // A line edit opens a context menu of its own, so a popup may well be open here; it must not
    // be this one.
    rightClick(edit, QPoint(5, 5));
    EXPECT_FALSE(menu->isVisible());
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace
} // namespace belvora::test

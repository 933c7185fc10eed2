// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/controls/page_control.h"

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace belvora::test {
namespace {

using controls::PageControl;

// Shows a control with three pages and counts its userChanged signals, so the tests can tell the
// user's switches from the program's. The spy is connected before SetUp adds the pages; a signal
// raised by adding or showing them would therefore spoil the exact counts.
class ShownPageControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* caption : { "Podaci", "Posete", "Pretraga" })
            pages.addPage(new QWidget, QString::fromUtf8(caption));
        pages.resize(400, 300);
        pages.show();
        pages.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pages));
    }

    void clickTab(int index)
    {
        // tabRect is in the tab bar's own coordinates, so the click goes to the bar and not to the
        // control.
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(index).center());
    }

    PageControl pages;
    // Declared after `pages`, which it needs at construction and which must outlive it.
    QSignalSpy changes { &pages, &PageControl::userChanged };
};

TEST_F(ShownPageControl, AClickOnAnotherTabFires)
{
    clickTab(2);
    EXPECT_EQ(pages.activePage(), 2);
    EXPECT_EQ(changes.count(), 1);
    // The tab is already active, so clicking it again is no switch.
    clickTab(2);
    EXPECT_EQ(changes.count(), 1);
    clickTab(0);
    EXPECT_EQ(pages.activePage(), 0);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ShownPageControl, CtrlTabFires)
{
    pages.widget(0)->setFocus();
    // The key goes to the page, so the control has to act on it from inside a page and not just
    // from its tab bar.
    QTest::keyClick(pages.widget(0), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(pages.activePage(), 1);
    EXPECT_EQ(changes.count(), 1);
    QTest::keyClick(pages.widget(1), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pages.activePage(), 0);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ShownPageControl, TheProgramsSwitchesAndNewPagesAreSilent)
{
    pages.setActivePage(2);
    EXPECT_EQ(pages.activePage(), 2);
    pages.setActivePage(0);
    // Pages count from 0, so the fourth gets index 3.
    EXPECT_EQ(pages.addPage(new QWidget, QStringLiteral("Pomoć")), 3);
    EXPECT_EQ(changes.count(), 0);
}

TEST(PageControlBasics, TheFirstPageAddedToAnEmptyControlIsSilent)
{
    PageControl pages;
    QSignalSpy changes(&pages, &PageControl::userChanged);
    // No page is active while there is none. Adding the first moves the index from -1 to 0, which
    // must not look like a user's switch.
    EXPECT_EQ(pages.activePage(), -1);
    pages.addPage(new QWidget, QStringLiteral("Podaci"));
    EXPECT_EQ(pages.activePage(), 0);
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
} // namespace belvora::test

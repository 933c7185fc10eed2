#include "platform/controls/list_box.h"

#include <gtest/gtest.h>

namespace belvora::test {
namespace {

TEST(ListBoxBasics, ReplacingTextKeepsTheRecordAndLeavesOnlyThatEntryUnselected)
{
    controls::ListBox list;
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.addEntry(QStringLiteral("a"), 1);
    list.addEntry(QStringLiteral("b"), 2);
    list.setEntrySelected(0, true);
    list.setEntrySelected(1, true);
    list.replaceText(0, QStringLiteral("x"));
    EXPECT_EQ(list.entryText(0), "x");
    EXPECT_EQ(list.record<int>(0), 1);
    EXPECT_FALSE(list.isEntrySelected(0));
    EXPECT_TRUE(list.isEntrySelected(1));
    EXPECT_EQ(list.firstSelected(), 1);
}

} // namespace
} // namespace belvora::test

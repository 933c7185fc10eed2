// SPDX-License-Identifier: GPL-3.0-or-later
// Where a list box's entries are, seen through the view's own interface:
// what tests click and what they check of the scrolling.
#pragma once

#include "platform/controls/list_box.h"

namespace belvora::test {

// The place of entry `row` on the list's viewport.
inline QRect entryRect(const controls::ListBox& list, int row)
{
    return list.visualRect(list.model()->index(row, 0));
}

// The entry at the top of the viewport, or -1 in an empty list.
inline int topEntry(const controls::ListBox& list)
{
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : -1;
}

} // namespace belvora::test

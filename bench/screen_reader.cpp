// SPDX-License-Identifier: GPL-3.0-or-later
// The client list as a screen reader reads it while the user arrows through
// it: what Orca asks after each press, read through the same accessibility
// interfaces that Qt's AT-SPI bridge answers its D-Bus calls from.
#include "bench/screen_reader.h"

#include "bench/window.h"
#include "platform/controls/list_box.h"
#include "platform/runtime/file_system.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace belvora::bench {

namespace {

// What Orca 43 asks about an entry of a list that it is told has the focus
// (its debug log and dbus-monitor on the accessibility bus, one Down in a
// list of 100,000): the entry's name, description, role, state, place among
// its parent's children, relations and size; the list's name, state and
// number of children, its first child's role, the selection and its count;
// the name and role of every ancestor. False when the focus is not where
// the list says.
bool askLikeOrca(QAccessibleInterface* list, const controls::ListBox* box)
{
    QAccessibleInterface* entry = list->focusChild();
    if (entry == nullptr || entry->text(QAccessible::Name) != box->entryText(box->currentEntry()))
        return false;
    int answers = 0;
    answers += entry->text(QAccessible::Description).size();
    answers += static_cast<int>(entry->role());
    answers += entry->state().focused ? 1 : 0;
    answers += entry->state().selected ? 1 : 0;
    QAccessibleInterface* parent = entry->parent();
    if (parent != list || parent->indexOfChild(entry) != box->currentEntry())
        return false;
    answers += static_cast<int>(entry->relations().size());
    answers += entry->rect().height();
    if (QAccessibleTableCellInterface* cell = entry->tableCellInterface())
        answers += cell->rowIndex() + (cell->isSelected() ? 1 : 0);
    answers += list->text(QAccessible::Name).size();
    answers += list->state().multiSelectable ? 1 : 0;
    if (list->childCount() != box->count())
        return false;
    if (QAccessibleInterface* first = list->child(0))
        answers += static_cast<int>(first->role());
    if (QAccessibleTableInterface* table = list->tableInterface()) {
        answers += table->selectedRowCount();
        answers += static_cast<int>(table->selectedCells().size());
        answers += table->rowCount();
    }
    for (QAccessibleInterface* above = parent->parent(); above != nullptr; above = above->parent()) {
        answers += above->text(QAccessible::Name).size();
        answers += static_cast<int>(above->role());
    }
    return answers > 0;
}

} // namespace

std::vector<std::string> screenReaderEnvironment(const std::string& sessionBus, bool on)
{
    std::vector<std::string> variables { "DBUS_SESSION_BUS_ADDRESS=" + sessionBus };
    if (on)
        variables.push_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
    return variables;
}

int screenReaderArrowsProbe(const char* folder, int clients, int arrows)
{
    NoMessageBoxes boxes;
    auto window = startWindow(runtime::fromUtf8(folder), boxes);
    auto* list = window->findChild<controls::ListBox*>(QStringLiteral("ListaImena"));
    if (list == nullptr || list->count() != clients)
        fail(QStringLiteral("the screen reader's probe did not list %1 clients").arg(clients));
    if (!QAccessible::isActive())
        fail(QStringLiteral("accessibility is off: no accessibility bus for the screen reader's probe"));
    window->activateWindow();
    list->setFocus();
    settle();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);

    // Down then Up, so that every press starts from the top of the list, at
    // any size: the same entries, the same scrolling.
    const auto press = [&](int i) {
        QTest::keyClick(list, i % 2 == 0 ? Qt::Key_Down : Qt::Key_Up);
        settle();
        if (!askLikeOrca(iface, list))
            fail(QStringLiteral("the screen reader was not told of the entry the user moved to"));
    };
    for (int i = 0; i < 10; ++i)
        press(i);
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(arrows));
    for (int i = 0; i < arrows; ++i) {
        const double start = cpuTime();
        press(i);
        times.push_back(cpuTime() - start);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.9f\n", times[times.size() / 2]);
    return 0;
}

} // namespace belvora::bench

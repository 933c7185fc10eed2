// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology sees of a list box: a list whose entries are its
// items, made one at a time as they are asked for, never all at once.
#pragma once

#include <QAccessibleWidget>
#include <QHash>

#include <memory>

namespace belvora::controls {

class ListBox;

// The list box as an accessible list. Its items are made when a client asks
// for them and kept until the entries change, so a list of 100,000 entries
// costs only the items a screen reader has looked at.
class ListBoxAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListBoxAccessible(ListBox* list);
    ~ListBoxAccessible() override;

    // Registered once for every list box of the process.
    static QAccessibleInterface* factory(const QString& className, QObject* object);

    [[nodiscard]] ListBox* list() const;
    // The item of entry `row`, made when first asked for.
    [[nodiscard]] QAccessibleInterface* item(int row) const;

    // QAccessibleInterface
    [[nodiscard]] bool isValid() const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;
    [[nodiscard]] QAccessibleInterface* focusChild() const override;
    [[nodiscard]] QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface: one column, no headers.
    [[nodiscard]] QAccessibleInterface* caption() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* summary() const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* cellAt(int row, int column) const override;
    [[nodiscard]] int selectedCellCount() const override { return selectedRowCount(); }
    [[nodiscard]] QList<QAccessibleInterface*> selectedCells() const override;
    [[nodiscard]] QString columnDescription(int /*column*/) const override { return {}; }
    [[nodiscard]] QString rowDescription(int /*row*/) const override { return {}; }
    [[nodiscard]] int selectedColumnCount() const override { return 0; }
    [[nodiscard]] int selectedRowCount() const override;
    [[nodiscard]] int columnCount() const override { return 1; }
    [[nodiscard]] int rowCount() const override;
    [[nodiscard]] QList<int> selectedColumns() const override { return {}; }
    [[nodiscard]] QList<int> selectedRows() const override;
    [[nodiscard]] bool isColumnSelected(int /*column*/) const override { return false; }
    [[nodiscard]] bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int /*column*/) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int /*column*/) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // Forgets the items made so far: the entries have moved or gone.
    void forgetItems() const;

private:
    mutable QHash<int, QAccessible::Id> items_;
    // Lives as long as this interface: the connections to the entries end
    // with it.
    std::unique_ptr<QObject> watcher_;
};

// The notices a list box gives assistive technology. Each costs nothing while
// no client listens.
namespace accessibility {
void entryFocused(ListBox* list, int row);
void selectionChanged(ListBox* list, int firstAdded, int firstRemoved);
void entryTextChanged(ListBox* list, int row);
} // namespace accessibility

} // namespace belvora::controls

#pragma once

#include <QListWidget>

namespace belvora::controls {

// An entry of a list box that owns one record by value.
template <class Record> class RecordItem : public QListWidgetItem {
public:
    RecordItem(const QString& text, const Record& record)
        : QListWidgetItem(text)
        , record(record)
    {
    }
    Record record;
};

// A list box in the manner the window code expects:
// - userClicked() fires after a mouse click on an entry (also one already
//   selected), a keyboard move and type-ahead; never for selection changes
//   that the program makes. The right button and a click below the entries
//   leave the selection alone;
// - replacing an entry's text keeps its record and leaves it unselected,
//   while the other entries keep their selection;
// - every entry has the same fixed height, which keeps long lists fast.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);

    void setItemHeight(int pixels);
    [[nodiscard]] int itemHeight() const { return itemHeight_; }

    template <class Record> int addEntry(const QString& text, const Record& record)
    {
        addItem(new RecordItem<Record>(text, record));
        return count() - 1;
    }
    void addEntry(const QString& text);

    // Adds many entries at once: the view learns of them in one step at the
    // end instead of once per entry. `fill` adds them with addEntry. Meant for
    // filling an empty list.
    template <class Fill> void addEntriesInBulk(Fill fill)
    {
        beginBulkAdd();
        fill();
        endBulkAdd();
    }

    template <class Record> Record& record(int index) const
    {
        return static_cast<RecordItem<Record>*>(item(index))->record;
    }

    [[nodiscard]] QString entryText(int index) const;
    void replaceText(int index, const QString& text);
    void removeEntry(int index);

    // The selected entry with the lowest index, or -1 when none is selected.
    [[nodiscard]] int firstSelected() const;
    [[nodiscard]] bool hasSelection() const;
    [[nodiscard]] bool isEntrySelected(int index) const;
    void setEntrySelected(int index, bool selected);
    void deselectAll();

    // Scrolls towards making entry `index` the top visible entry, as far as
    // the list can scroll.
    void scrollToTop(int index);
    [[nodiscard]] int topIndex() const;

signals:
    void userClicked();

protected:
    void dataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void beginBulkAdd();
    void endBulkAdd();

    int itemHeight_ = 13;
    bool pressedOnEntry_ = false;
    bool selectionTouched_ = false;
};

} // namespace belvora::controls

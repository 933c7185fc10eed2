// SPDX-License-Identifier: GPL-3.0-or-later
// The list box of the windows, an item view of its own over its own model.
// Hand-written rather than a QListView: every entry has one fixed height, so
// places, hits and the visible range are arithmetic over 100,000 entries.
#pragma once

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QElapsedTimer>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace belvora::controls {

namespace detail {

// Asks the system to back `bytes` of fresh memory at `start` with pages at
// once, in one step instead of one page fault per page (Linux 5.14 and
// later); elsewhere, and where the system refuses, the pages come as they are
// first touched, as before.
void populate(void* start, std::size_t bytes) noexcept;

// The record memory of all lists together, in bytes. A chunk taken while the
// total is above its highest mark so far comes fresh from the system, and is
// populated; below it the allocator mostly hands out memory a list has given
// back, which is backed already.
void chunkTaken(void* start, std::size_t bytes) noexcept;
void chunkReturned(std::size_t bytes) noexcept;

// The records of a list's entries, one type per list, kept in fixed chunks:
// appending never moves a record, so a register of 100,000 clients is never
// copied to grow, and memory is taken a chunk at a time. A loader may read
// records straight into the room after the last entry.
class RecordStoreBase {
public:
    virtual ~RecordStoreBase() = default;
    [[nodiscard]] virtual const std::type_info& type() const = 0;
    virtual void takeFromRoom() = 0;
    virtual void erase(std::size_t index) = 0;
};

template <class Record> class RecordStore final : public RecordStoreBase {
public:
    RecordStore() = default;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    ~RecordStore() override
    {
        while (size_ > 0)
            at(--size_).~Record();
    }

    [[nodiscard]] const std::type_info& type() const override { return typeid(Record); }

    Record& at(std::size_t index) { return *std::launder(place(index)); }

    void append(const Record& record)
    {
        ensureRoom();
        ::new (static_cast<void*>(place(size_))) Record(record);
        ++size_;
    }

    // Room for the records of the entries to come: the rest of the last
    // chunk, or a new one. Only for plain records, which need no
    // construction: the room is left as it is, not cleared.
    std::span<Record> room()
    {
        static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_default_constructible_v<Record>);
        ensureRoom();
        return { place(size_), perChunk - size_ % perChunk };
    }

    // Makes the first record of the room the record of a new entry.
    void takeFromRoom() override
    {
        Q_ASSERT(size_ < chunks_.size() * perChunk);
        ++size_;
    }

    void erase(std::size_t index) override
    {
        for (std::size_t i = index; i + 1 < size_; ++i)
            at(i) = std::move(at(i + 1));
        at(--size_).~Record();
        if (size_ % perChunk == 0)
            chunks_.resize(size_ / perChunk);
    }

private:
    // About 256 KiB a chunk: a long file is read into the list in as many
    // system calls.
    static constexpr std::size_t perChunk = sizeof(Record) >= 4096 ? 64 : 262144 / sizeof(Record);
    struct Chunk {
        alignas(Record) unsigned char bytes[perChunk * sizeof(Record)];
    };

    // Where record `index` lives or is to be made.
    Record* place(std::size_t index)
    {
        return reinterpret_cast<Record*>(chunks_[index / perChunk]->bytes + (index % perChunk) * sizeof(Record));
    }
    void ensureRoom()
    {
        if (size_ == chunks_.size() * perChunk) {
            auto* chunk = new Chunk; // left uninitialised
            // A list that has filled a chunk is a long one: the chunks after
            // the first are filled too, so fresh pages for them are taken at
            // once. Most lists never fill their first.
            chunkTaken(chunks_.empty() ? nullptr : chunk->bytes, sizeof(Chunk));
            chunks_.push_back(std::unique_ptr<Chunk, ChunkDeleter>(chunk));
        }
    }

    struct ChunkDeleter {
        void operator()(Chunk* chunk) const
        {
            delete chunk;
            chunkReturned(sizeof(Chunk));
        }
    };

    std::vector<std::unique_ptr<Chunk, ChunkDeleter>> chunks_;
    std::size_t size_ = 0;
};

// The entries' texts for the view.
class EntryModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

    [[nodiscard]] int count() const { return static_cast<int>(texts_.size()); }
    [[nodiscard]] const QString& text(int row) const { return texts_[static_cast<std::size_t>(row)]; }

    void append(const QString& text);
    void setText(int row, const QString& text);
    void remove(int row);
    void clear();
    void beginBulk();
    void endBulk();

    std::unique_ptr<RecordStoreBase> records;

private:
    std::vector<QString> texts_;
    bool bulk_ = false;
};

} // namespace detail

// A list box in the manner the window code expects:
// - userClicked() fires after a mouse click on an entry (also one already
//   selected), a keyboard move and type-ahead; never for selection changes
//   that the program makes. The right button and a click below the entries
//   leave the selection alone;
// - it takes the keys of an extended-selection list box and no others: the
//   moves (Up, Down, Left and Right as Up and Down, Page Up, Page Down,
//   Home, End) select the entry moved to alone, with Shift the range from
//   the anchor, with Ctrl they move the focus alone; Space selects the
//   focused entry alone and Ctrl+Space toggles it; typed characters search.
//   Ctrl+A, Ctrl+C and every other key are left to the window;
// - type-ahead selects alone the first entry whose text begins with the
//   characters typed so far, ignoring case, a pause of 500 ms starting a new
//   prefix; a letter typed again lengthens the prefix like any other;
// - replacing an entry's text keeps its record and leaves it unselected,
//   while the other entries keep their selection;
// - each entry may own one record, kept by value; all entries of a list hold
//   records of one type, or none does;
// - every entry has the same fixed height, and the view places entries by
//   arithmetic alone: adding, selecting or showing an entry costs the same
//   in a list of ten entries as in one of a hundred thousand.
class ListBox : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    ~ListBox() override;

    void setItemHeight(int pixels);
    [[nodiscard]] int itemHeight() const { return itemHeight_; }

    [[nodiscard]] int count() const { return model_->count(); }

    template <class Record> int addEntry(const QString& text, const Record& record)
    {
        storeOf<Record>().append(record);
        model_->append(text);
        return count() - 1;
    }
    void addEntry(const QString& text);

    // Loading in place: recordRoom gives room for the records of the entries
    // to come, in the list itself, so that a loader can read straight into
    // it; commitEntry then makes the first record of the room an entry with
    // its text. Records in the room that are not committed are not entries;
    // any other change to the entries may overwrite them.
    template <class Record> std::span<Record> recordRoom() { return storeOf<Record>().room(); }
    void commitEntry(const QString& text);

    // Adds many entries at once: the view learns of them in one step at the
    // end instead of once per entry. `fill` adds them with addEntry. Meant for
    // filling an empty list; the selection and the current entry are cleared.
    template <class Fill> void addEntriesInBulk(Fill fill)
    {
        model_->beginBulk();
        fill();
        model_->endBulk();
    }

    template <class Record> Record& record(int index) const
    {
        return static_cast<detail::RecordStore<Record>&>(*model_->records).at(static_cast<std::size_t>(index));
    }

    [[nodiscard]] QString entryText(int index) const { return model_->text(index); }
    void replaceText(int index, const QString& text);
    void removeEntry(int index);
    void clear();

    // The selected entry with the lowest index, or -1 when none is selected.
    [[nodiscard]] int firstSelected() const;
    [[nodiscard]] bool hasSelection() const;
    [[nodiscard]] bool isEntrySelected(int index) const;
    void setEntrySelected(int index, bool selected);
    void deselectAll();
    // Selects exactly the entries whose text equals `text` (case-sensitive,
    // whole text) and deselects every other, in one pass over the texts.
    // Returns the last entry selected, or -1 when none has that text.
    int selectEntriesWithText(const QString& text);
    // The entry that has the keyboard focus, or -1.
    [[nodiscard]] int currentEntry() const;
    // Makes entry `index` the one that has the keyboard focus and the anchor
    // of a Shift range, its selection and every other one's left as they
    // are: the arrows then move from the entry the program selected.
    void setCurrentEntry(int index);

    // Whether assistive technology may act on the list now, as the user: a
    // window refuses it while one of its modal windows is open, as the mouse
    // and the keys are. Unset, it may.
    void setAssistiveGuard(std::function<bool()> allowed) { assistiveGuard_ = std::move(allowed); }
    // What assistive technology does to an entry, each exactly as the user
    // would: a click on the entry; and a toggle, which is Ctrl+Space on a
    // selected entry where the list selects more than one, a click on any
    // other. Each fires userClicked(). False, and nothing changed, when
    // refused or out of range.
    bool clickEntryAsUser(int index);
    bool toggleEntryAsUser(int index);
    // The keyboard focus put on an entry, as Ctrl with an arrow moves it:
    // the list takes the focus, the selection stays.
    bool focusEntryAsUser(int index);

    // Whether the list holds back the notice Qt gives of its own focus,
    // which would name the list alone: from its focus-in until the notice
    // that names its current entry instead, in the next pass of the event
    // loop. A screen reader that took the list itself for the focus would
    // count its every entry, one request each, to say how many there are,
    // and name none of them.
    [[nodiscard]] bool holdsOwnFocusNotice() const { return holdingFocusNotice_; }

    // Scrolls towards making entry `index` the top visible entry, as far as
    // the list can scroll. The scroll holds until the user scrolls or moves
    // in the list: the view's own scrolls to its current entry (after a
    // click, on a show) leave it, and a scroll range that changes later (a
    // posted layout, entries added) takes it up again.
    void scrollToTop(int index);
    // Scrolls as little as makes entry `index` visible, ending a scroll to
    // the top that holds.
    void showEntry(int index);
    // The entry at a point of the viewport, or -1 below the entries.
    [[nodiscard]] int entryAt(const QPoint& point) const;

    // The view's side.
    [[nodiscard]] QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    [[nodiscard]] QModelIndex indexAt(const QPoint& point) const override;
    void keyboardSearch(const QString& search) override;

signals:
    void userClicked();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    [[nodiscard]] int horizontalOffset() const override;
    [[nodiscard]] int verticalOffset() const override;
    [[nodiscard]] bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    template <class Record> detail::RecordStore<Record>& storeOf()
    {
        if (!model_->records)
            model_->records = std::make_unique<detail::RecordStore<Record>>();
        Q_ASSERT(model_->records->type() == typeid(Record));
        return static_cast<detail::RecordStore<Record>&>(*model_->records);
    }

    [[nodiscard]] QModelIndex entryIndex(int row) const { return model_->index(row, 0); }
    // Scrolling runs from the first entry to where the last one shows whole.
    void updateScrollRange();
    // Whole entries that fit the viewport, at least one.
    [[nodiscard]] int visibleEntries() const;
    // The row under a viewport y, which may lie outside the entries.
    [[nodiscard]] int rowAtY(int y) const;
    // The first entry whose text begins with `prefix`, ignoring case; or -1.
    [[nodiscard]] int findPrefix(const QString& prefix) const;
    // Makes the entry the focused one and the only one selected, and the
    // anchor of a Shift range.
    void selectAlone(int index);

    [[nodiscard]] bool assistiveAllowed() const { return !assistiveGuard_ || assistiveGuard_(); }
    // Makes the list's current entry valid while it has entries: the
    // selected one, or the first.
    void ensureCurrentEntry();

    detail::EntryModel* model_;
    std::function<bool()> assistiveGuard_;
    int itemHeight_ = 13;
    bool pressedOnEntry_ = false;
    bool selectionTouched_ = false;
    bool selectingAlone_ = false;
    bool typedAhead_ = false;
    bool currentOnly_ = false;
    bool holdingFocusNotice_ = false;
    // The entry scrollToTop made the top one, while the scroll holds; or -1.
    int heldTop_ = -1;
    // The characters typed so far, and since when.
    QString typed_;
    QElapsedTimer typedAt_;
};

} // namespace belvora::controls

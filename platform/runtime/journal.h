// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The redo journal that keeps a record write whole across a crash.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The redo journal of a record file: before a record is written in place or
// appended, it is stored whole beside the file, under the file's name
// followed by ".jrn", together with the record it replaces, and flushed to
// the disk with its folder; the journal is removed, and its folder flushed
// again, once the record itself is on the disk. A write cut short by the
// process being killed or by the machine losing power leaves the journal,
// and the next open of the file writes the record again from it, but only
// when the file is still the one the journal was written for: as long as
// the journal says it was, or longer by this one write, and holding in each
// byte of the record either the new byte or the old one (zero past the old
// end, where only the new length reached the disk). A disk writes back the
// sectors of a write in any order, and a write that failed part of the way
// (a full disk) stops at any byte, as does a rollback of it that failed
// too, so any mix of them can be found. Anything else means the file was replaced since (a backup put
// back), and the journal is dropped without touching the file. A journal is
// outside input even when its checksum holds: its offset must lie within the
// length it recorded, so that no journal can grow a file by more than one
// record or change it outside that record.
//
// Two running copies of the program may write one file at the same time,
// so a journal is held, with a lock no other copy can share, from before it
// is written until it is removed. A name someone else holds (another copy,
// or on Windows a virus scanner or a sync client with the file open) is
// waited for, 25 ms more each time, ten times (1.375 s in all, the schedule
// of the data files' own holds on Windows); a name still held after that
// fails the step with the hold's number, because an older journal may wait
// under it. An open finishes and removes every journal under these names
// (`<file>.jrn`, `<file>.jrn1` to `<file>.jrn3`): the journal of a writer
// that is gone. A writer finishes every one of them before it writes, and
// fails with the number when one cannot be finished, so that no journal
// older than an acknowledged write is left to undo it; it then takes the
// first name that can hold a journal, and goes ahead without one only when
// none can (no name can be created, something else is under each). The
// record file holds a lock of its own around a write, a replay and a new
// file's removal of old journals (record_file.h), so that a journal checked
// against the file is never written over a record another copy has saved
// since.
//
// A name that is a link of any kind (a symbolic link, a reparse point, a
// file with a second hard link) is never written, emptied or removed
// through. A symbolic link or reparse point is not a journal, and a writer
// takes the next name; a file with a second hard link, like any file under
// a journal's name that cannot be taken (no access, a read-only file, a
// folder without removals, a failing disk), may be an older journal, and
// fails the step with its number as a held name does.
//
// A journal holds, in this order, little-endian:
//   8 bytes   the tag "BelvJrnl"
//   4 bytes   the format's version, 2
//   4 bytes   the record size N
//   8 bytes   the byte offset of the record in the file
//   8 bytes   the file's length before the write
//   N bytes   the new record
//   N bytes   the record it replaces; bytes past the file's old end are 0
//   8 bytes   FNV-1a 64 of everything before it
//
// A journal that cannot be created or written fails nothing by itself: the
// write goes ahead without one, having read the record it replaces. A journal that was written but could not be
// flushed, or one that could not be removed or whose removal could not be
// flushed, is a failed step with the system's number. Nothing here touches the I/O status or the step seam.

namespace belvora::runtime {

class Journal {
public:
    static constexpr char tag[8] = { 'B', 'e', 'l', 'v', 'J', 'r', 'n', 'l' };
    static constexpr std::uint32_t version = 2;
    static constexpr std::size_t headerSize = 32;
    static constexpr std::size_t checksumSize = 8;

    enum class Contents {
        // No journal, or something under its name that is not a file that
        // can be read, or that this program could not rewrite and remove:
        // left alone.
        Absent,
        // A journal that is not whole or not of this file's records.
        Invalid,
        // A whole journal of one record; offset(), record() and oldRecord()
        // tell which.
        Whole,
    };

    enum class Stored {
        Yes,
        // No journal could be written, and none is left behind.
        No,
        // Written, but the journal or its folder could not be flushed.
        FlushFailed,
    };

    // The names a journal of one file may have.
    static constexpr int nameCount = 4;

    enum class Claim {
        // A journal that was there, now held.
        Taken,
        // None was there; one was made, empty, and is held.
        Made,
        // None is there, and none was to be made.
        Absent,
        // Someone else holds the name, still after the waiting.
        Held,
        // A file is under the name that may be a journal, but it cannot be
        // taken: it cannot be opened (no access, a read-only file, no handle
        // to spare, a failing disk), it has a second hard link, or its folder
        // allows no removal. Its number comes in `error`. It may be an older
        // journal, so it is treated as a held one: never passed over.
        Kept,
        // Nothing under the name can ever be a journal (a directory, a
        // symbolic link or reparse point, a pipe or a device), or no file can
        // be made there.
        Refused,
    };

    explicit Journal(std::size_t recordSize);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The journal of the record file of this name.
    void bind(const std::u16string& fileName);
    [[nodiscard]] bool usable() const { return usable_ && !paths_[0].empty(); }

    // Takes and locks the journal of one name: one there is, or, with
    // `create`, one made when there is none. A name that someone else holds
    // is waited for (see above); Held comes with the hold's number in
    // `error`. A journal found is checked the same way whether or not
    // `create` is set. A journal taken stays held until it is removed or
    // released.
    Claim claim(int slot, bool create, int& error);
    // Takes the first name that can hold a journal, without waiting, making
    // its journal when there is none.
    bool claimFree();
    [[nodiscard]] bool held() const { return held_ != noHandle; }
    // Lets the journal held go, leaving it where it is.
    void release();

    // Where the caller puts the record about to be replaced, before store().
    [[nodiscard]] unsigned char* oldRecord();
    // Stores the record about to be written at `offset` of a file that is
    // `fileLength` bytes long, with the record it replaces in oldRecord(),
    // into the journal held (one claimed here when none is), and flushes
    // the journal and its folder. An offset past the file's end stores
    // nothing: the caller lengthens the file first.
    Stored store(std::int64_t offset, std::int64_t fileLength, const void* record, int& error);

    // Reads the journal held (the first name's, when none is held), and
    // checks its tag, version, record size, length,
    // checksum, that its offset is a whole number of records and that it
    // lies within the file's length the journal recorded.
    Contents read();
    // The system's number of the last read that could not read the journal.
    [[nodiscard]] int readError() const { return readError_; }
    [[nodiscard]] std::int64_t offset() const { return offset_; }
    [[nodiscard]] std::int64_t fileLength() const { return fileLength_; }
    // The records of the last read that found a whole journal.
    [[nodiscard]] const unsigned char* record() const { return buffer_.get() + headerSize; }
    [[nodiscard]] const unsigned char* oldRecord() const { return buffer_.get() + headerSize + recordSize_; }
    // How many bytes of the old record the file held.
    [[nodiscard]] std::size_t oldBytes() const;

    // Whether `found`, the `bytes` bytes read at offset() from a file now
    // `length` bytes long, is what the journal's write can have left there.
    [[nodiscard]] bool fits(const unsigned char* found, std::size_t bytes, std::int64_t length) const;

    // Removes the journal held and flushes its folder. False, with the
    // system's number, when the journal could not be removed or the removal
    // not flushed; the journal is let go either way, one that could not be
    // removed emptied and flushed first, so that the next open drops it.
    bool remove(int& error);
    // Removes every journal of the file, waiting for a name someone else
    // holds as claim() does, and leaves the flush of its folder to the
    // caller. False, with the number, when a name stays held or a journal
    // there cannot be taken or removed.
    bool discard(int& error);
    // Whether a file is under any of the journal's names.
    [[nodiscard]] bool anyPresent() const;

    // The bytes of a whole journal of this record size.
    [[nodiscard]] std::size_t size() const { return headerSize + 2 * recordSize_ + checksumSize; }

    static std::uint64_t checksum(const unsigned char* bytes, std::size_t size);

private:
    // The operating system's part, in posix.cpp and windows.cpp.
    // Opens and locks the journal of this name into held_, in one try;
    // Held with the system's number for a name someone else holds.
    Claim osClaim(int slot, bool create, int& error);
    void osRelease();
    // Writes the journal held from its start, as its whole content, and
    // flushes it.
    Stored osWrite(const unsigned char* bytes, std::size_t size, int& error);
    // Reads up to a byte more than a whole journal from the one held into
    // the buffer; false with the system's number when a read fails.
    bool osRead(std::size_t& done, int& error);
    // Removes the journal held and lets it go; true when it was removed,
    // otherwise false with the system's number, after emptying the journal
    // through its handle and flushing it (best effort).
    bool osRemove(int& error);
    bool osFlushFolder(int& error);

    void allocate();
    // One try of claim().
    Claim take(int slot, bool create, int& error);

    std::size_t recordSize_;
    // A record size the format cannot hold turns the journal off.
    bool usable_;
    // One buffer for writing and reading, a byte longer than a journal so
    // that a longer file shows.
    std::unique_ptr<unsigned char[]> buffer_;
    std::int64_t offset_ = 0;
    std::int64_t fileLength_ = 0;
    int readError_ = 0;
#ifdef _WIN32
    using Path = std::u16string;
#else
    using Path = std::string; // UTF-8
#endif
    std::array<Path, nameCount> paths_;
    static constexpr std::intptr_t noHandle = -1;
    std::intptr_t held_ = noHandle;
    int heldSlot_ = 0;
};

} // namespace belvora::runtime

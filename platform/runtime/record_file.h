// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The record file: a typed file of fixed-size records over the operating
// system's calls, reporting through the I/O status.

#include "platform/runtime/journal.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file of fixed-size records, in the manner of a typed file: bind a name,
// open or create it, position to a record, read and write whole records,
// truncate at the position, close. Every step reports failure only through
// IoStatus; none throws. A file is opened for reading and writing and shared
// with other processes for reading and writing.
//
// A write is journaled (see journal.h) and flushed, so that a write cut by
// the process being killed or by a power loss leaves no record half old and
// half new: opening the file again with openOrCreate finishes the cut
// write. A write, truncation or creation that reports
// success is on the disk. A failed flush fails its step with the system's
// number. A cut append may still leave a partial last record, which reading
// ignores. A name that is a link (a symbolic link or reparse point, or a
// file with a second hard link) is not opened: ELOOP or EMLINK on POSIX,
// ERROR_CANT_ACCESS_FILE or ERROR_TOO_MANY_LINKS on Windows. On Windows an
// open, read, write or truncation that another program holds up for a
// moment is made again for about a second before it fails; so is the claim
// of a journal name, on both systems.

namespace belvora::runtime {

class RecordFile {
public:
    enum class CreateResult { Created, AlreadyExists, Failed };

    explicit RecordFile(std::size_t recordSize);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Names the file for the steps that follow. A name is relative to the
    // current directory unless it is absolute.
    void bind(std::u16string name);

    // Opens the bound file when it exists, keeping its content; otherwise
    // creates it empty. One atomic step: an existing file is never emptied.
    // A write that a killed process left unfinished is finished first; when
    // its journal must stay (its record cannot be written or flushed,
    // another program keeps holding it, or its file cannot be taken) the
    // open records that number and
    // the file stays open: the record the journal covers is not to be taken
    // for data, and a write finishes the journal first or fails.
    void openOrCreate();
    // Creates the bound file empty only when no file of that name exists,
    // and drops any journal under its name, waiting for one someone else
    // holds; one that stays held or cannot be taken or removed fails the
    // creation with its number. AlreadyExists records nothing in the status
    // and leaves the file closed.
    CreateResult createNew();

    // Positions to a record. Past the end of the file is allowed. When the
    // positioning fails, the next write stores nothing and fails with the
    // positioning's number, even after a checkpoint has consumed it.
    void seek(std::int64_t record);
    // Reads the record at the position into `buffer` and moves past it.
    void read(void* buffer);
    // Reads up to `count` records at the position straight into `buffer` and
    // moves past them, as that many single reads would, stopping at the
    // first record that cannot be read whole: that record's failure is
    // recorded and the records before it are kept. Returns the number of
    // records read. A request of at least a read-ahead block's worth of
    // records skips the block, so a long file reaches its final place in one
    // copy; a smaller one goes through it.
    std::size_t readMany(void* buffer, std::size_t count);
    // Writes the record at the position and moves past it. A record written
    // past the end leaves a gap that reads back as zero bytes. When the
    // record could not be flushed, its journal stays for the next open. A
    // write that failed after storing part of the record puts the old record
    // back from the journal; when even that fails, the journal stays, made
    // to hold the old record, so that the next open makes it whole.
    //
    // Before its record, a write finishes every journal of the file that a
    // copy that is gone left; one that cannot be finished, a journal name
    // another program keeps holding, or a file under a journal's name that
    // cannot be taken, fails the write with its number,
    // nothing written (see journal.h). A write without any journal (no name
    // can be created) still reads the old record first and puts it back
    // when the write fails.
    //
    // A write, a truncation, the replay of an open and a new file's removal
    // of old journals each hold a lock on the file, so that two copies of
    // the program never interleave them; one
    // that finds the lock held waits about a second and then fails with the
    // system's number for a held lock (an open's replay is left for later,
    // and the open fails with that number when a journal is there).
    void write(const void* buffer);
    // Cuts the file at the position; lengthens it with zero bytes when the
    // file is shorter. Journals left behind are finished first, as by a
    // write, and fail the truncation in the same way.
    void truncate();
    void close();

    // The number of whole records in the file; bytes of a partial last record
    // do not count. Records 103 when the file is not open.
    std::int64_t recordCount();

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] std::int64_t position() const { return position_; }

private:
    // The operating system's part, one implementation per platform.
    // Opens the file, creating it when there is none; `exclusive` fails on
    // one that exists. `created` tells whether the file did not exist before.
    bool osOpen(bool exclusive, bool& created, int& error);
    bool osClose(int& error);
    bool osSize(std::int64_t& bytes, int& error);
    // Reads or writes at a byte offset; `done` receives the bytes moved.
    bool osReadAt(std::int64_t offset, void* buffer, std::size_t size, std::size_t& done, int& error);
    bool osWriteAt(std::int64_t offset, const void* buffer, std::size_t size, std::size_t& done, int& error);
    bool osTruncate(std::int64_t bytes, int& error);
    // Flushes the file's data and length, or the folder that holds it.
    bool osFlush(int& error);
    bool osFlushFolder(int& error);
    static bool isAlreadyExists(int error);
    // Takes the lock that a write, a truncation and a replay of this file
    // hold, without waiting. False with `busy` when another record file, of
    // this copy or another, holds it; false without, and `error` set, when
    // the file system has no such lock.
    bool osLock(bool& busy, int& error);
    void osUnlock();

    // Takes the lock, waiting about a second for a holder to let it go.
    // True when it is held, or when the file system has none to take (the
    // step goes ahead as it did before locks); false, with the number of
    // the last try, when another still holds it.
    bool lock(bool& held, int& error);
    // Runs `body` under the lock and lets the lock go however the body ends.
    // False, with the number for a held lock and `body` not run, when another
    // copy kept it.
    template <typename Body> bool underLock(int& error, Body body);

    // The start of both opens: forgets the position and the read-ahead,
    // closes the file when it is open, and runs the step seam. False, with
    // the fault recorded, when the step is to fail.
    bool beginOpen();
    // Right after the file was created: drops, under the file's lock, any
    // journal under its name (see createNew()), and flushes the file and
    // its folder. Closes the file when that fails.
    bool settleNewFile();
    void dropReadAhead();
    // Writes `size` bytes at `offset`, through the seam that tears writes.
    // True when all of them were stored; otherwise `error` holds the number
    // (101 for a write that stopped without one) and `done` what was stored.
    bool writeBytesAt(std::int64_t offset, const void* buffer, std::size_t size, std::size_t& done, int& error);
    // After a failed record write at `offset` with a stored journal: puts
    // the journal's old record back, or keeps the journal (see write()).
    void rollBack(std::int64_t offset);
    // Writes the `had` bytes of `old` at `offset`, cuts the file back to
    // `oldLength` when it is longer and flushes it, each step tried even
    // when one before it failed; false when any of them failed.
    [[nodiscard]] bool putBack(std::int64_t offset, const unsigned char* old, std::size_t had, std::int64_t oldLength);
    // Writes zero bytes from `from` up to `to` and flushes them; false, with
    // the failure recorded, when that fails.
    bool fillGap(std::int64_t from, std::int64_t to);
    // Right after an open, under the file's lock: finishJournals(), and a
    // journal that must stay recorded as the open's failure.
    void replayJournal();
    // For every journal name of the file, waiting for one someone else
    // holds: writes the record of a whole journal that fits what the file
    // holds, flushes it and removes the journal; drops any other journal.
    // False, with the number, when a journal must stay: held past the
    // waiting, or one whose record could not be written or flushed.
    bool finishJournals(int& error);
    // Takes the journal name of a write: the first that can hold a journal.
    // True, with none held, when no name can; false with the number when a
    // name stays held or a journal found there cannot be finished.
    bool claimForWrite(int& error);
    // Writes the record of the journal held when it is whole and fits what
    // the file holds, and flushes it. False, with the number, when the
    // journal must stay: a record that fits could not be written or
    // flushed, or the journal not read.
    bool finishJournal(int& error);
    // The parts of write() and truncate() run under the lock.
    void writeLocked(const void* buffer);
    void truncateLocked();

    // Reading runs through a read-ahead block, so that reading a file from
    // start to end takes one system call per block rather than per record.
    static constexpr std::size_t readAheadBytes = 256 * 1024;
    [[nodiscard]] std::size_t blockRecords() const { return std::max<std::size_t>(1, readAheadBytes / recordSize_); }
    std::unique_ptr<unsigned char[]> readAhead_;
    std::int64_t readAheadFirst_ = 0; // record index of the block's first record
    std::int64_t readAheadCount_ = 0; // whole records in the block

    std::size_t recordSize_;
    std::u16string name_;
    Journal journal_;
    std::intptr_t handle_;
    std::int64_t position_ = 0;
    int seekError_ = 0;
};

} // namespace belvora::runtime

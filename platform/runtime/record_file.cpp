// SPDX-License-Identifier: GPL-3.0-or-later
// The record file's steps, their checks and the write order; the system's
// calls are in posix.cpp and windows.cpp. Hand-written rather than a stream:
// a stream gives neither the system's number of a failed step, nor a flush
// to the disk, nor an open shared with other programs.
#include "platform/runtime/record_file.h"

#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/step_faults.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>
#include <utility>

namespace belvora::runtime {

namespace {
constexpr std::intptr_t closedHandle = -1;
}

RecordFile::RecordFile(std::size_t recordSize)
    : recordSize_(recordSize)
    , journal_(recordSize)
    , handle_(closedHandle)
{
}

RecordFile::~RecordFile()
{
    if (isOpen()) {
        int error = 0;
        osClose(error);
    }
}

bool RecordFile::isOpen() const
{
    return handle_ != closedHandle;
}

void RecordFile::bind(std::u16string name)
{
    if (const int fault = StepFaults::onStep(FileStep::Bind)) {
        IoStatus::record(fault);
        return;
    }
    name_ = std::move(name);
    journal_.bind(name_);
}

void RecordFile::dropReadAhead()
{
    readAheadCount_ = 0;
}

bool RecordFile::beginOpen()
{
    dropReadAhead();
    position_ = 0;
    seekError_ = 0;
    if (isOpen()) {
        int ignored = 0;
        osClose(ignored);
        handle_ = closedHandle;
    }
    if (const int fault = StepFaults::onStep(FileStep::Open)) {
        IoStatus::record(fault);
        return false;
    }
    return true;
}

void RecordFile::openOrCreate()
{
    if (!beginOpen())
        return;
    int error = 0;
    bool created = false;
    if (!osOpen(false, created, error)) {
        IoStatus::record(error);
        return;
    }
    // A new file has nothing a journal could finish.
    if (created)
        settleNewFile();
    else
        replayJournal();
}

bool RecordFile::settleNewFile()
{
    // Under the file's lock, so that the journal of another copy that has
    // opened the new file and is writing it is never among them. When that
    // copy keeps the lock, its own write finishes or drops them. A name
    // held by someone else is waited for as a write does: a journal left
    // under it would be finished over the new file by its next open. One
    // still held, or one that cannot be taken or removed, fails the
    // creation with its number.
    int error = 0;
    bool discarded = true;
    underLock(error, [&] { discarded = journal_.discard(error); });
    if (discarded && osFlush(error) && osFlushFolder(error))
        return true;
    IoStatus::record(error);
    int ignored = 0;
    osClose(ignored);
    handle_ = closedHandle;
    return false;
}

bool RecordFile::lock(bool& held, int& error)
{
    // A write or a replay of another copy takes milliseconds; one that
    // holds the lock longer is waited for, in growing steps, 0.9 s in all.
    constexpr int retries = 8;
    constexpr auto step = std::chrono::milliseconds(25);
    held = false;
    for (int attempt = 1;; ++attempt) {
        bool busy = false;
        if (osLock(busy, error)) {
            held = true;
            return true;
        }
        if (!busy)
            return true;
        if (attempt > retries)
            return false;
        std::this_thread::sleep_for(step * attempt);
    }
}

template <typename Body> bool RecordFile::underLock(int& error, Body body)
{
    bool held = false;
    if (!lock(held, error))
        return false;
    struct Release {
        RecordFile& file;
        bool held;
        ~Release()
        {
            if (held)
                file.osUnlock();
        }
    } release { *this, held };
    body();
    return true;
}

// The journals of a file that another copy is writing or replaying are left
// for the next open: one of them may be checked against the file while that
// copy changes it. A journal that must stay fails the open with its number,
// so that the record it covers is not taken for data; the file stays open,
// and a write finishes the journal before its own record or fails. So does
// a lock that stays busy while a journal is there: it may be another copy's
// write under way, or an older journal that copy is waiting to finish, and
// the record it covers may be torn.
void RecordFile::replayJournal()
{
    int lockError = 0;
    int error = 0;
    bool finished = true;
    if (!underLock(lockError, [&] { finished = finishJournals(error); })) {
        if (journal_.usable() && journal_.anyPresent())
            IoStatus::record(lockError);
        return;
    }
    if (!finished)
        IoStatus::record(error);
}

bool RecordFile::finishJournals(int& error)
{
    bool finished = true;
    for (int slot = 0; slot < Journal::nameCount; ++slot) {
        int failure = 0;
        const Journal::Claim claimed = journal_.claim(slot, false, failure);
        if (claimed == Journal::Claim::Taken && finishJournal(failure)) {
            int ignored = 0;
            journal_.remove(ignored);
            continue;
        }
        journal_.release();
        if (claimed == Journal::Claim::Taken || claimed == Journal::Claim::Held || claimed == Journal::Claim::Kept) {
            finished = false;
            error = failure;
        }
    }
    return finished;
}

bool RecordFile::claimForWrite(int& error)
{
    for (int slot = 0; slot < Journal::nameCount; ++slot) {
        switch (journal_.claim(slot, true, error)) {
        case Journal::Claim::Made:
            return true;
        case Journal::Claim::Taken:
            // A journal put there since the journals were finished, by a
            // copy that is gone: finished before this write, then reused.
            if (finishJournal(error))
                return true;
            journal_.release();
            return false;
        case Journal::Claim::Held:
        case Journal::Claim::Kept:
            return false;
        case Journal::Claim::Absent:
        case Journal::Claim::Refused:
            break;
        }
    }
    return true;
}

bool RecordFile::finishJournal(int& error)
{
    const Journal::Contents contents = journal_.read();
    if (contents == Journal::Contents::Absent) {
        error = journal_.readError() != 0 ? journal_.readError() : IoStatus::ShortRead;
        return false;
    }
    if (contents == Journal::Contents::Invalid)
        return true;
    std::int64_t length = 0;
    std::size_t found = 0;
    auto bytes = std::make_unique<unsigned char[]>(recordSize_);
    if (!osSize(length, error) || !osReadAt(journal_.offset(), bytes.get(), recordSize_, found, error))
        return false;
    // The record is written again even when it is already there: it may
    // have reached only the cache of a process that was killed. When the
    // write or its flush fails, the journal keeps the only whole copy for
    // the next open.
    if (journal_.fits(bytes.get(), found, length)) {
        std::size_t done = 0;
        if (!writeBytesAt(journal_.offset(), journal_.record(), recordSize_, done, error) || !osFlush(error))
            return false;
    }
    return true;
}

RecordFile::CreateResult RecordFile::createNew()
{
    if (!beginOpen())
        return CreateResult::Failed;
    int error = 0;
    bool created = false;
    if (osOpen(true, created, error))
        return settleNewFile() ? CreateResult::Created : CreateResult::Failed;
    // Only an existing file means the name is taken; a directory or a
    // dangling link in its place is a failed creation.
    if (isAlreadyExists(error) && fileExists(name_))
        return CreateResult::AlreadyExists;
    IoStatus::record(error);
    return CreateResult::Failed;
}

void RecordFile::seek(std::int64_t record)
{
    // Reading after a positioning goes to the file again, so that what
    // another program wrote in the meantime is seen.
    dropReadAhead();
    if (const int fault = StepFaults::onStep(FileStep::Position)) {
        IoStatus::record(fault);
        seekError_ = fault;
        return;
    }
    if (!isOpen()) {
        IoStatus::record(IoStatus::NotOpen);
        seekError_ = IoStatus::NotOpen;
        return;
    }
    position_ = record;
    seekError_ = 0;
}

void RecordFile::read(void* buffer)
{
    if (const int fault = StepFaults::onStep(FileStep::Read)) {
        IoStatus::record(fault);
        return;
    }
    if (!isOpen()) {
        IoStatus::record(IoStatus::NotOpen);
        return;
    }
    if (position_ < readAheadFirst_ || position_ >= readAheadFirst_ + readAheadCount_) {
        dropReadAhead();
        const std::size_t records = blockRecords();
        if (!readAhead_)
            readAhead_ = std::make_unique<unsigned char[]>(records * recordSize_);
        std::size_t done = 0;
        int error = 0;
        const bool whole = osReadAt(
            position_ * static_cast<std::int64_t>(recordSize_), readAhead_.get(), records * recordSize_, done, error);
        // A block that failed part of the way, at a bad sector, still holds
        // the records read whole before it, as single reads of them would
        // have delivered them; the read of the record that follows them goes
        // to the file again and fails there.
        readAheadFirst_ = position_;
        readAheadCount_ = static_cast<std::int64_t>(done / recordSize_);
        // Where the system fails the whole request and delivers nothing (a
        // share, Windows' ReadFile on a bad sector), the record asked for is
        // read alone, so that the records before the bad one still arrive,
        // one at a time.
        if (!whole && readAheadCount_ == 0 && records > 1) {
            std::size_t one = 0;
            if (osReadAt(position_ * static_cast<std::int64_t>(recordSize_), readAhead_.get(), recordSize_, one, error)
                && one == recordSize_)
                readAheadCount_ = 1;
        }
        if (readAheadCount_ == 0) {
            IoStatus::record(whole ? IoStatus::ShortRead : error);
            return;
        }
    }
    std::memcpy(
        buffer, readAhead_.get() + static_cast<std::size_t>(position_ - readAheadFirst_) * recordSize_, recordSize_);
    ++position_;
}

std::size_t RecordFile::readMany(void* buffer, std::size_t count)
{
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    // Single reads while `more` holds; false once one of them failed.
    const auto singly = [&](auto more) {
        while (done < count && more()) {
            const std::int64_t before = position_;
            read(out + done * recordSize_);
            if (position_ == before)
                return false;
            ++done;
        }
        return true;
    };
    const auto always = [] { return true; };
    // Records already in the read-ahead block come from there.
    if (!singly([this] { return position_ >= readAheadFirst_ && position_ < readAheadFirst_ + readAheadCount_; }))
        return done;
    // A file that is not open fails as a single read does, and a request
    // smaller than a block goes through the block, so that a run of small
    // requests still takes one system call per block.
    if (!isOpen() || count - done < blockRecords()) {
        singly(always);
        return done;
    }
    dropReadAhead();
    std::size_t bytes = 0;
    int error = 0;
    if (!osReadAt(position_ * static_cast<std::int64_t>(recordSize_), out + done * recordSize_,
            (count - done) * recordSize_, bytes, error)) {
        // Single reads keep every record read whole before the failing
        // byte (see read()); reading the rest that way, once more from the
        // file, keeps exactly those.
        singly(always);
        return done;
    }
    const std::size_t whole = bytes / recordSize_;
    // Each record is one read step, as it is for read().
    for (std::size_t i = 0; i < whole; ++i) {
        if (const int fault = StepFaults::onStep(FileStep::Read)) {
            IoStatus::record(fault);
            return done;
        }
        ++position_;
        ++done;
    }
    if (done < count) {
        if (const int fault = StepFaults::onStep(FileStep::Read))
            IoStatus::record(fault);
        else
            IoStatus::record(IoStatus::ShortRead);
    }
    return done;
}

void RecordFile::write(const void* buffer)
{
    dropReadAhead();
    if (const int fault = StepFaults::onStep(FileStep::Write)) {
        IoStatus::record(fault);
        return;
    }
    if (seekError_ != 0) {
        // The positioning failed: nothing may be written anywhere.
        IoStatus::record(seekError_);
        return;
    }
    if (!isOpen()) {
        IoStatus::record(IoStatus::NotOpen);
        return;
    }
    int error = 0;
    if (!underLock(error, [&] { writeLocked(buffer); }))
        IoStatus::record(error);
}

void RecordFile::writeLocked(const void* buffer)
{
    // The journal, with the record it replaces, flushed with its folder;
    // then the record in place, flushed; then no journal, its folder
    // flushed again. A crash at any moment leaves either no journal and the
    // old record, or a whole journal the next open finishes the write from,
    // or the new record and no journal. A write that fails drops its journal
    // too, so that a save reported as failed never lands later, after
    // putting back the old record (see rollBack); one whose flush fails, or
    // whose old record cannot be put back, keeps it, for the next open to
    // finish. When no journal can be had, the write goes ahead without one.
    const std::int64_t offset = position_ * static_cast<std::int64_t>(recordSize_);
    int error = 0;
    Journal::Stored stored = Journal::Stored::No;
    // Every journal left by a copy of the program that is gone is finished
    // first, and then a journal name taken: a journal that cannot be
    // finished, or a name someone else keeps holding, fails the write with
    // its number before anything is written, so that no journal older than
    // this write is left behind to undo it.
    if (journal_.usable() && (!finishJournals(error) || !claimForWrite(error))) {
        IoStatus::record(error);
        return;
    }
    std::int64_t length = 0;
    if (!osSize(length, error)) {
        IoStatus::record(error);
        journal_.remove(error);
        return;
    }
    // A record past the end: the gap is written first, as zero records, and
    // is on the disk before the journal, so that the journal is of an
    // append, the one write past the end a journal may hold.
    if (offset > length && !fillGap(length, offset)) {
        journal_.remove(error);
        return;
    }
    // The old record is read before every write, journal or not, and stays
    // in oldRecord() for the rollback of a torn write. One that cannot be
    // read fails the write: a tear could not be undone.
    std::size_t oldFound = 0;
    if (!osReadAt(offset, journal_.oldRecord(), recordSize_, oldFound, error)) {
        IoStatus::record(error);
        journal_.remove(error);
        return;
    }
    if (journal_.held())
        stored = journal_.store(offset, std::max(offset, length), buffer, error);
    if (stored == Journal::Stored::FlushFailed) {
        IoStatus::record(error);
        return;
    }
    std::size_t done = 0;
    if (!writeBytesAt(offset, buffer, recordSize_, done, error)) {
        // What a failed write stored is not known for certain (a write to a
        // share may report nothing stored when part of it arrived), so the
        // old record always goes back. Without a stored journal (none could
        // be created or written, the likely case on a full disk) that is a
        // best effort with nothing kept for the next open.
        if (stored == Journal::Stored::Yes)
            rollBack(offset);
        else
            std::ignore = putBack(offset, journal_.oldRecord(), oldFound, std::max(offset, length));
        IoStatus::record(error);
        return;
    }
    if (!osFlush(error) || (stored == Journal::Stored::Yes && !journal_.remove(error))) {
        // The journal stays for the next open, of this copy or another.
        journal_.release();
        IoStatus::record(error);
        return;
    }
    ++position_;
}

bool RecordFile::writeBytesAt(std::int64_t offset, const void* buffer, std::size_t size, std::size_t& done, int& error)
{
    std::size_t allowed = size;
    const int fault = StepFaults::onRecordWrite(allowed);
    error = 0;
    if (!osWriteAt(offset, buffer, allowed, done, error))
        return false;
    error = fault != 0 ? fault : done < size ? IoStatus::ShortWrite : 0;
    return error == 0;
}

// The old record goes back in place and the file back to its old length,
// flushed, and then the journal goes: the file is as it was before the
// write. When any of that fails, the journal stays as it is, for the next
// open to finish the write from it: the journal is the one whole copy on the
// disk, and the record ends whole, holding the save that was reported as
// failed, as after a failed flush. A journal whose file no longer fits it
// (an append whose torn part could not be cut off) is dropped by that open
// without touching the file: what is past the old end is a partial last
// record, which reading ignores.
void RecordFile::rollBack(std::int64_t offset)
{
    int error = 0;
    if (putBack(offset, journal_.oldRecord(), journal_.oldBytes(), journal_.fileLength()))
        journal_.remove(error);
    else
        journal_.release();
}

bool RecordFile::putBack(std::int64_t offset, const unsigned char* old, std::size_t had, std::int64_t oldLength)
{
    // Every step is tried even after one failed: a write that stops at the
    // end of a full disk has put back what the failed write could reach.
    int error = 0;
    std::size_t done = 0;
    const bool written = had == 0 || writeBytesAt(offset, old, had, done, error);
    std::int64_t length = 0;
    const bool cut = osSize(length, error) && (length <= oldLength || osTruncate(oldLength, error));
    const bool flushed = osFlush(error);
    return written && cut && flushed;
}

bool RecordFile::fillGap(std::int64_t from, std::int64_t to)
{
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(to - from, readAheadBytes));
    const auto zeros = std::make_unique<unsigned char[]>(chunk);
    int error = 0;
    for (std::int64_t at = from; at < to;) {
        const auto size = static_cast<std::size_t>(std::min<std::int64_t>(to - at, static_cast<std::int64_t>(chunk)));
        std::size_t done = 0;
        if (!osWriteAt(at, zeros.get(), size, done, error) || done < size) {
            IoStatus::record(done < size && error == 0 ? IoStatus::ShortWrite : error);
            return false;
        }
        at += static_cast<std::int64_t>(size);
    }
    if (osFlush(error))
        return true;
    IoStatus::record(error);
    return false;
}

void RecordFile::truncate()
{
    dropReadAhead();
    if (const int fault = StepFaults::onStep(FileStep::Truncate)) {
        IoStatus::record(fault);
        return;
    }
    if (!isOpen() || seekError_ != 0) {
        IoStatus::record(seekError_ != 0 ? seekError_ : IoStatus::NotOpen);
        return;
    }
    int error = 0;
    if (!underLock(error, [this] { truncateLocked(); }))
        IoStatus::record(error);
}

void RecordFile::truncateLocked()
{
    // A journal left behind is finished first, as before a write: cut to
    // another length, the file would no longer fit it, and the record it
    // covers would stay as the cut left it. The new length is on the disk
    // before the step reports success.
    int error = 0;
    if (journal_.usable() && !finishJournals(error)) {
        IoStatus::record(error);
        return;
    }
    if (!osTruncate(position_ * static_cast<std::int64_t>(recordSize_), error) || !osFlush(error))
        IoStatus::record(error);
}

void RecordFile::close()
{
    dropReadAhead();
    const int fault = StepFaults::onStep(FileStep::Close);
    if (!isOpen()) {
        IoStatus::record(fault != 0 ? fault : IoStatus::NotOpen);
        return;
    }
    int error = 0;
    const bool closed = osClose(error);
    handle_ = closedHandle;
    if (fault != 0)
        IoStatus::record(fault);
    else if (!closed)
        IoStatus::record(error);
}

std::int64_t RecordFile::recordCount()
{
    if (!isOpen()) {
        IoStatus::record(IoStatus::NotOpen);
        return 0;
    }
    std::int64_t bytes = 0;
    int error = 0;
    if (!osSize(bytes, error)) {
        IoStatus::record(error);
        return 0;
    }
    return bytes / static_cast<std::int64_t>(recordSize_);
}

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
// The journal when the disk or another program gets in the way: a write that
// can have no journal and tears, a journal name held by someone else while
// an older journal waits under it, an open whose replay cannot write or
// flush its record, and a new file's creation while another copy writes.
#include "platform/runtime/io_status.h"
#include "platform/runtime/os_trace.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/step_faults.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/file_size_limit.h"
#include "tests/runtime/journal_bytes.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "tests/runtime/windows_handle.h"
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using belvora::runtime::IoStatus;
using belvora::runtime::OsCall;
using belvora::runtime::OsCallKind;
using belvora::runtime::OsTrace;
using belvora::runtime::RecordFile;
using belvora::runtime::StepFaults;
using belvora_test::journalOf;
using belvora_test::readBytes;
using belvora_test::writeBytes;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t recordSize = 10;
constexpr std::uint64_t rs = recordSize;

#ifdef _WIN32
constexpr int heldNumber = 32; // ERROR_SHARING_VIOLATION
constexpr int ioError = 1117; // ERROR_IO_DEVICE
#else
constexpr int heldNumber = EWOULDBLOCK;
constexpr int ioError = EIO;
#endif

std::string record(char fill, std::size_t size = recordSize)
{
    return std::string(size, fill);
}

const std::string abc = record('a') + record('b') + record('c');

std::set<std::string> entries(const fs::path& folder = ".")
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

#ifdef _WIN32
constexpr int lockNumber = 33; // ERROR_LOCK_VIOLATION
#else
constexpr int lockNumber = EWOULDBLOCK;
#endif

// Another copy of the program holding a data file's lock, as it does around
// a write or a replay, for as long as this lives.
class HeldFileLock {
public:
    explicit HeldFileLock(const char* name)
#ifdef _WIN32
        : holder_(name, FILE_SHARE_READ | FILE_SHARE_WRITE)
    {
        EXPECT_TRUE(holder_.isOpen()) << "error " << holder_.error();
        OVERLAPPED byte = lockedByte();
        EXPECT_TRUE(::LockFileEx(holder_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &byte))
            << "error " << ::GetLastError();
    }
    ~HeldFileLock()
    {
        OVERLAPPED byte = lockedByte();
        ::UnlockFileEx(holder_.get(), 0, 1, 0, &byte);
    }
#else
        : fd_(::open(name, O_RDWR | O_CLOEXEC))
    {
        EXPECT_GE(fd_, 0) << std::strerror(errno);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    }
    ~HeldFileLock()
    {
        ::close(fd_);
    }
#endif
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

private:
#ifdef _WIN32
    // The byte the program locks, far past any record.
    static OVERLAPPED lockedByte()
    {
        OVERLAPPED at {};
        at.OffsetHigh = 0x7FFFFFFF;
        return at;
    }
    belvora_test::OtherHandle holder_;
#else
    int fd_;
#endif
};

class JournalFaults : public ::testing::Test {
protected:
    belvora_test::CleanIoState clean_;
    belvora_test::TempFolder folder_;
};

// Another program holding a name, let go after `holdMs`: on Windows a
// handle without any sharing, as a virus scanner or a sync client takes
// one; on POSIX the lock a journal's writer takes.
class HeldName {
public:
    HeldName(const char* name, int holdMs)
#ifdef _WIN32
        : holder_(std::make_unique<belvora_test::OtherHandle>(name, 0))
#endif
    {
#ifdef _WIN32
        EXPECT_TRUE(holder_->isOpen()) << "error " << holder_->error();
#else
        fd_ = ::open(name, O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << std::strerror(errno);
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
#endif
        release_ = std::thread([this, holdMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            letGo();
        });
    }
    ~HeldName()
    {
        release_.join();
    }
    HeldName(const HeldName&) = delete;
    HeldName& operator=(const HeldName&) = delete;

private:
    void letGo()
    {
#ifdef _WIN32
        holder_->close();
#else
        ::close(fd_);
#endif
    }
#ifdef _WIN32
    std::unique_ptr<belvora_test::OtherHandle> holder_;
#else
    int fd_ = -1;
#endif
    std::thread release_;
};

// A write whose journal cannot be had under any of its names, torn part of
// the way, leaves the old record whole: it was read before the write and is
// put back. Every name is taken by a directory here, on both systems; on
// POSIX also on a volume with no free inodes, where no file can be created
// while the file's own blocks can still be written.
TEST_F(JournalFaults, AWriteWithoutAnyJournalThatTearsPutsTheOldRecordBack)
{
    constexpr std::size_t size = 1300;
    const std::string old = record('a', size) + record('b', size) + record('c', size);
    struct Volume {
        const char* what;
        // Makes the folder where no journal can be created; false to skip.
        std::function<bool(const fs::path&)> make;
        std::function<void(const fs::path&)> undo;
    };
    std::vector<Volume> volumes = {
        { "every journal name a directory",
            [](const fs::path& at) {
                fs::create_directory(at);
                for (const char* name : { "t.kln.jrn", "t.kln.jrn1", "t.kln.jrn2", "t.kln.jrn3" })
                    fs::create_directory(at / name);
                writeBytes(at / "t.kln", "");
                return true;
            },
            [](const fs::path& at) { fs::remove_all(at); } },
    };
#ifndef _WIN32
    volumes.push_back({ "a volume with no free inodes",
        [](const fs::path& at) {
            fs::create_directory(at);
            if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16") != 0)
                return false;
            // The data file first, then empty files until no inode is left.
            writeBytes(at / "t.kln", "");
            for (int i = 0; i < 64; ++i) {
                const int fd = ::open((at / ("fill" + std::to_string(i))).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
                if (fd < 0) {
                    EXPECT_EQ(errno, ENOSPC);
                    return true;
                }
                ::close(fd);
            }
            ADD_FAILURE() << "the volume still has inodes";
            return true;
        },
        [](const fs::path& at) {
            ::umount(at.c_str());
            fs::remove_all(at);
        } });
#endif
    struct Where {
        const char* what;
        std::int64_t index;
    };
    const Where places[] = { { "an overwrite", 1 }, { "an append", 3 } };
    for (const Volume& volume : volumes) {
        SCOPED_TRACE(volume.what);
        const fs::path at = fs::absolute("volume");
        const std::shared_ptr<void> undo(nullptr, [&](void*) { volume.undo(at); });
        if (!volume.make(at)) {
            std::cout << "skipped, no mount here: " << volume.what << "\n";
            continue;
        }
        const std::set<std::string> names = entries(at);
        for (const Where& where : places) {
            for (const std::size_t stored : { std::size_t { 1 }, std::size_t { 512 }, std::size_t { 700 }, size - 1 }) {
                SCOPED_TRACE(std::string(where.what) + ", " + std::to_string(stored) + " bytes stored");
                writeBytes(at / "t.kln", old);
                RecordFile file(size);
                file.bind((at / "t.kln").u16string());
                file.openOrCreate();
                ASSERT_EQ(IoStatus::checkpoint(), 0);
                StepFaults::tearWrites(stored, 77, 1);
                file.seek(where.index);
                file.write(record('n', size).data());
                StepFaults::disarm();
                EXPECT_EQ(IoStatus::checkpoint(), 77);
                EXPECT_EQ(file.position(), where.index);
                file.close();
                EXPECT_TRUE(readBytes(at / "t.kln") == old) << "the old record, whole, and the old length";
                EXPECT_EQ(entries(at), names);
                file.openOrCreate();
                file.close();
                EXPECT_EQ(IoStatus::checkpoint(), 0);
                EXPECT_TRUE(readBytes(at / "t.kln") == old);
            }
        }
    }
}

// A copy that was killed left the journal of record 1 (b to n) after the
// record had landed. This copy saves record 1 back to b while another
// program holds the journal's name. A save acknowledged is never undone by
// that older journal: the writer waits for the name, and when the hold
// outlasts its waiting the save fails, with the hold's number, and nothing
// is written.
TEST_F(JournalFaults, AHeldJournalNameIsWaitedForAndNeverLetsAnOlderJournalUndoASave)
{
    const std::string landed = record('a') + record('n') + record('c');
    struct Case {
        const char* what;
        int holdMs;
        int number;
        std::string afterWrite;
    };
    const Case cases[] = {
        { "a hold shorter than the retries", 300, 0, abc },
        { "a hold longer than the retries", 3000, heldNumber, landed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("t.kln", landed);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        ASSERT_EQ(IoStatus::checkpoint(), 0);
        writeBytes("t.kln.jrn", journalOf(rs, record('n'), abc));
        {
            HeldName held("t.kln.jrn", c.holdMs);
            file.seek(1);
            file.write(record('b').data());
            EXPECT_EQ(IoStatus::checkpoint(), c.number);
            EXPECT_EQ(readBytes("t.kln"), c.afterWrite);
            EXPECT_EQ(file.position(), c.number == 0 ? 2 : 1);
        }
        file.close();
        // The next start: what was acknowledged stays; a save reported as
        // failed left the file as the older journal makes it.
        file.openOrCreate();
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes("t.kln"), c.afterWrite);
        EXPECT_EQ(entries(), std::set<std::string> { "t.kln" });
    }
}

// An open that finds a journal held by another program waits for it as a
// write does; one still held after that fails the open with the hold's
// number, the file untouched, and a later open finishes it.
TEST_F(JournalFaults, AnOpenWaitsForAHeldJournalAndReportsOneThatStaysHeld)
{
    struct Case {
        const char* what;
        int holdMs;
        int number;
    };
    const Case cases[] = {
        { "a hold shorter than the retries", 300, 0 },
        { "a hold longer than the retries", 3000, heldNumber },
    };
    const std::string finished = record('a') + record('n') + record('c');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("t.kln", abc);
        writeBytes("t.kln.jrn", journalOf(rs, record('n'), abc));
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        {
            HeldName held("t.kln.jrn", c.holdMs);
            file.openOrCreate();
            EXPECT_EQ(IoStatus::checkpoint(), c.number);
            EXPECT_EQ(readBytes("t.kln"), c.number == 0 ? finished : abc);
        }
        file.close();
        file.openOrCreate();
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes("t.kln"), finished);
        EXPECT_EQ(entries(), std::set<std::string> { "t.kln" });
    }
}

#ifndef _WIN32
using belvora_test::FileSizeLimit;
#endif

// An open whose replay cannot write or flush the journal's record reports
// the failure at its checkpoint, and leaves the file and the journal as they
// were. A write or a cut while the fault lasts finishes the journal first,
// or fails with its number changing nothing; once the disk works again, a
// write finishes the journal before its own record.
TEST_F(JournalFaults, AnOpenWhoseReplayFailsReportsItAndAWriteFinishesTheJournalFirst)
{
    struct Case {
        const char* what;
        std::string file;
        std::string journal;
        std::function<std::shared_ptr<void>()> fail;
        int number;
        std::string finished; // once the journal is finished and record 0 written
    };
    std::vector<Case> cases = {
        { "a replay whose write fails", abc, journalOf(rs, record('n'), abc),
            [] {
                StepFaults::tearWrites(0, ioError, 1000);
                return std::shared_ptr<void>();
            },
            ioError, record('w') + record('n') + record('c') },
        { "a replay whose flush fails", abc, journalOf(rs, record('n'), abc),
            [] {
                StepFaults::failFlushes(ioError);
                return std::shared_ptr<void>();
            },
            ioError, record('w') + record('n') + record('c') },
    };
#ifndef _WIN32
    // An append that never reached the file, on a disk with no room for it.
    const std::string ab = record('a') + record('b');
    cases.push_back({ "a replay of an append on a full disk", ab, journalOf(2 * rs, record('n'), ab),
        [ab] { return std::make_shared<FileSizeLimit>(ab.size()); }, EFBIG, record('w') + record('b') + record('n') });
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("t.kln", c.file);
        writeBytes("t.kln.jrn", c.journal);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        {
            const std::shared_ptr<void> undo = c.fail();
            file.openOrCreate();
            EXPECT_EQ(IoStatus::checkpoint(), c.number);
            EXPECT_TRUE(file.isOpen());
            file.seek(0);
            file.write(record('w').data());
            EXPECT_EQ(IoStatus::checkpoint(), c.number);
            // A cut would leave the journal no longer fitting the file.
            file.seek(2);
            file.truncate();
            EXPECT_EQ(IoStatus::checkpoint(), c.number);
            EXPECT_EQ(file.recordCount(), static_cast<std::int64_t>(c.file.size() / rs));
            StepFaults::disarm();
        }
        EXPECT_TRUE(readBytes("t.kln").substr(0, rs) == record('a')) << "the write stored nothing";
        EXPECT_EQ(readBytes("t.kln.jrn"), c.journal);
        file.seek(0);
        file.write(record('w').data());
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        file.close();
        EXPECT_EQ(readBytes("t.kln"), c.finished);
        EXPECT_EQ(entries(), std::set<std::string> { "t.kln" });
        fs::remove("t.kln");
    }
}

// Copy A creates the file and, right after, drops every journal no one
// holds; copy B has opened the file A just made and is writing a record,
// its journal stored and the record not yet written, at that moment. B's
// journal must survive A's creation.
TEST_F(JournalFaults, CreatingAFileLeavesTheJournalOfAWriteUnderWayAlone)
{
    for (const bool exclusive : { true, false }) {
        SCOPED_TRACE(exclusive ? "a new visits file" : "an open that finds no file");
        RecordFile a(recordSize);
        RecordFile b(recordSize);
        a.bind(u"t.kln");
        b.bind(u"t.kln");
        std::mutex mutex;
        std::condition_variable changed;
        bool journalStored = false;
        bool created = false;
        std::atomic<bool> started { false };
        std::thread writer;
        int written = -1;
        bool journalDuringWrite = false;
        OsTrace::listen([&](const OsCall& call) {
            if (call.kind != OsCallKind::Open || !call.create || call.path != "t.kln" || started.exchange(true))
                return;
            // A has just made the file. B opens it and writes; A goes on
            // once B's journal is stored.
            writer = std::thread([&] {
                b.openOrCreate();
                StepFaults::beforeRecordWrite([&] {
                    {
                        const std::lock_guard<std::mutex> lock(mutex);
                        journalStored = true;
                    }
                    changed.notify_all();
                    // A's creation ends meanwhile, unless it waits for B.
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return created; });
                    journalDuringWrite = fs::exists("t.kln.jrn");
                });
                b.seek(0);
                b.write(record('n').data());
                written = IoStatus::peek();
            });
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return journalStored; });
        });
        if (exclusive) {
            EXPECT_EQ(a.createNew(), RecordFile::CreateResult::Created);
        } else {
            a.openOrCreate();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            created = true;
        }
        changed.notify_all();
        ASSERT_TRUE(started);
        writer.join();
        OsTrace::stop();
        StepFaults::disarm();
        EXPECT_EQ(written, 0) << "B's save succeeded";
        EXPECT_TRUE(journalDuringWrite) << "B's journal was there for its whole write";
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        a.close();
        b.close();
        EXPECT_EQ(readBytes("t.kln"), record('n'));
        EXPECT_EQ(entries(), std::set<std::string> { "t.kln" });
        fs::remove("t.kln");
    }
}

// A copy that was killed left the journal of record 1 (b to n) after its
// record had landed, under a name whose file cannot be taken for now. The
// journal may be older than any save, so it is never passed over: the open
// reports its number, a save of b fails with it and writes nothing, and once
// the file can be taken again the next open finishes the journal, and a save
// goes ahead and stays.
TEST_F(JournalFaults, AJournalThatCannotBeTakenFailsTheOpenAndTheSaveWithItsNumber)
{
    const std::string landed = record('a') + record('n') + record('c');
    struct Case {
        const char* what;
        // Makes the journal impossible to take, and undoes that. Plain
        // calls, no objects made in between: with no handle to spare, even a
        // sanitizer's own checks find none.
        std::function<void()> block;
        std::function<void()> unblock;
        int number;
    };
    std::vector<Case> cases = {
        { "a second hard link", [] { fs::create_hard_link("t.kln.jrn", "elsewhere"); }, [] { fs::remove("elsewhere"); },
#ifdef _WIN32
            1142 }, // ERROR_TOO_MANY_LINKS
#else
            EMLINK },
#endif
    };
#ifdef _WIN32
    cases.push_back(
        { "the read-only attribute", [] { EXPECT_TRUE(::SetFileAttributesW(L"t.kln.jrn", FILE_ATTRIBUTE_READONLY)); },
            [] { ::SetFileAttributesW(L"t.kln.jrn", FILE_ATTRIBUTE_NORMAL); }, 5 }); // ERROR_ACCESS_DENIED
#else
    // No handle to spare but the data file's, as a failing disk or a share
    // that drops would fail the journal's open.
    rlimit saved {};
    std::vector<int> fill;
    fill.reserve(256);
    cases.push_back({ "no handle to spare",
        [&] {
            ::getrlimit(RLIMIT_NOFILE, &saved);
            rlimit lowered = saved;
            lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
            EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
            for (int fd; fill.size() < 256 && (fd = ::dup(0)) >= 0;)
                fill.push_back(fd);
            ::close(fill.back());
            fill.pop_back();
        },
        [&] {
            for (const int fd : fill)
                ::close(fd);
            fill.clear();
            ::setrlimit(RLIMIT_NOFILE, &saved);
        },
        EMFILE });
#endif
    const std::string journal = journalOf(rs, record('n'), abc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("t.kln", landed);
        writeBytes("t.kln.jrn", journal);
        int opened = -1;
        int written = -1;
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        c.block();
        file.openOrCreate();
        opened = IoStatus::checkpoint();
        file.seek(1);
        file.write(record('b').data());
        written = IoStatus::checkpoint();
        file.close();
        c.unblock();
        EXPECT_EQ(opened, c.number) << "the open says a journal waits";
        EXPECT_EQ(written, c.number) << "the save fails rather than go past the journal";
        EXPECT_EQ(readBytes("t.kln"), landed) << "nothing written";
        EXPECT_EQ(readBytes("t.kln.jrn"), journal);
        EXPECT_EQ(IoStatus::checkpoint(), 0);

        // The journal can be taken again: the next open finishes it, and the
        // save of b is not undone by anything left behind.
        file.openOrCreate();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes("t.kln"), landed);
        file.seek(1);
        file.write(record('b').data());
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        file.openOrCreate();
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes("t.kln"), abc);
        EXPECT_EQ(entries(), std::set<std::string> { "t.kln" });
    }
}

// A second copy opens the file while the first holds its lock longer than
// the open waits for it. When a journal is there, the open could not look at
// it, and the record it covers may be torn: it fails with the lock's number
// rather than report that the file is whole. When none is there, nothing
// can be torn, and the open succeeds.
TEST_F(JournalFaults, AnOpenThatCannotTakeTheLockFailsWhileAJournalIsThere)
{
    const std::string torn = record('a') + "bbbbbnnnnn" + record('c');
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<void(RecordFile& first)> step; // holds the lock
        int number;
    };
    const Case cases[] = {
        // The first copy's open finishes the journal of a killed copy.
        { "a journal being finished",
            [&] {
                writeBytes("t.kln", torn);
                writeBytes("t.kln.jrn", journalOf(rs, record('n'), abc));
            },
            [](RecordFile& first) { first.openOrCreate(); }, lockNumber },
        // The first copy writes with no journal: every name is a directory.
        { "a write without a journal",
            [] {
                writeBytes("t.kln", abc);
                for (const char* name : { "t.kln.jrn", "t.kln.jrn1", "t.kln.jrn2", "t.kln.jrn3" })
                    fs::create_directory(name);
            },
            [](RecordFile& first) {
                first.openOrCreate();
                first.seek(1);
                first.write(record('w').data());
            },
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        RecordFile first(recordSize);
        RecordFile second(recordSize);
        first.bind(u"t.kln");
        second.bind(u"t.kln");
        int opened = -1;
        StepFaults::beforeRecordWrite([&] {
            second.openOrCreate();
            opened = IoStatus::checkpoint();
        });
        c.step(first);
        StepFaults::disarm();
        EXPECT_EQ(opened, c.number);
        EXPECT_EQ(IoStatus::checkpoint(), 0) << "the first copy's step";
        first.close();
        second.close();
        for (const char* name : { "t.kln.jrn", "t.kln.jrn1", "t.kln.jrn2", "t.kln.jrn3" })
            fs::remove_all(name);
        fs::remove("t.kln");
    }
}

// A stale journal under a new visits file's name (the first visit of an old
// file of that name, deleted since) is held by another program for a moment
// when the file is made. The creation waits for it and removes it; a hold
// that outlasts the waiting fails the creation with its number, rather than
// leave the journal for the next open to write into the new file.
TEST_F(JournalFaults, CreatingAFileWaitsForAHeldOldJournal)
{
    struct Case {
        const char* what;
        int holdMs;
        int number;
    };
    const Case cases[] = {
        { "a hold shorter than the retries", 300, 0 },
        { "a hold longer than the retries", 3000, heldNumber },
    };
    const std::string stale = journalOf(0, record('s'), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("p5.kln.jrn", stale);
        RecordFile file(recordSize);
        file.bind(u"p5.kln");
        {
            HeldName held("p5.kln.jrn", c.holdMs);
            EXPECT_EQ(
                file.createNew(), c.number == 0 ? RecordFile::CreateResult::Created : RecordFile::CreateResult::Failed);
            EXPECT_EQ(IoStatus::checkpoint(), c.number);
            EXPECT_EQ(file.isOpen(), c.number == 0);
        }
        if (c.number == 0) {
            EXPECT_EQ(entries(), std::set<std::string> { "p5.kln" });
            file.close();
            file.openOrCreate();
            EXPECT_EQ(file.recordCount(), 0) << "no stale record in the new file";
            file.close();
            EXPECT_EQ(IoStatus::checkpoint(), 0);
        } else {
            EXPECT_EQ(readBytes("p5.kln.jrn"), stale);
        }
        fs::remove("p5.kln");
        fs::remove("p5.kln.jrn");
    }
}

// Copy A creates the file; B opens it at once and saves record 0, and its
// save fails twice, at the record and at putting the old one back, so its
// journal stays, let go, for the next open to make the record whole. Another
// copy then holds the file's lock (its step under way) while A removes the
// journals of what was there before: B's journal is not among them, and the
// copy that holds the lock, or the next open, finishes it.
TEST_F(JournalFaults, CreatingAFileLeavesAJournalKeptByAFailedSaveWhileTheLockIsHeld)
{
    for (const bool exclusive : { true, false }) {
        SCOPED_TRACE(exclusive ? "a new visits file" : "an open that finds no file");
        RecordFile a(recordSize);
        RecordFile b(recordSize);
        a.bind(u"t.kln");
        b.bind(u"t.kln");
        std::unique_ptr<HeldFileLock> other;
        int saved = -1;
        bool started = false;
        OsTrace::listen([&](const OsCall& call) {
            if (call.kind != OsCallKind::Open || !call.create || call.path != "t.kln" || started)
                return;
            started = true;
            b.openOrCreate();
            b.seek(0);
            b.write(record('a').data());
            StepFaults::tearWrites(5, 77, 2);
            b.seek(0);
            b.write(record('n').data());
            StepFaults::disarm();
            saved = IoStatus::checkpoint();
            other = std::make_unique<HeldFileLock>("t.kln");
        });
        if (exclusive) {
            EXPECT_EQ(a.createNew(), RecordFile::CreateResult::Created);
        } else {
            a.openOrCreate();
        }
        OsTrace::stop();
        ASSERT_TRUE(other);
        EXPECT_EQ(saved, 77);
        EXPECT_EQ(IoStatus::checkpoint(), 0) << "A's creation";
        EXPECT_EQ(readBytes("t.kln"), "nnnnnaaaaa");
        EXPECT_EQ(readBytes("t.kln.jrn"), journalOf(0, record('n'), record('a'))) << "B's journal stays";
        other.reset();
        a.close();
        b.close();
        b.openOrCreate();
        b.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes("t.kln"), record('n')) << "the record whole";
        EXPECT_EQ(entries(), std::set<std::string> { "t.kln" });
        fs::remove("t.kln");
    }
}

} // namespace

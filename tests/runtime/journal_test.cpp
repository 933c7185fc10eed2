// SPDX-License-Identifier: GPL-3.0-or-later
// The journal that keeps a record written in place whole when the process is
// killed mid-write: what it holds, what the next open makes of what a kill
// leaves behind, and that it shows nowhere else.
#include "platform/runtime/io_status.h"
#include "platform/runtime/journal.h"
#include "platform/runtime/os_trace.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/step_faults.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/file_size_limit.h"
#include "tests/runtime/journal_bytes.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using belvora::runtime::FileStep;
using belvora::runtime::IoStatus;
using belvora::runtime::Journal;
using belvora::runtime::RecordFile;
using belvora::runtime::StepFaults;
using belvora_test::JournalBytes;
using belvora_test::journalOf;
using belvora_test::readBytes;
using belvora_test::writeBytes;

namespace {

namespace fs = std::filesystem;

// A journal for a record this long is 60 bytes in the layout journalOf builds: 32 of header, 10 of
// new record, 10 of old record and 8 of checksum. Files of a few such records lie well inside one
// 512-byte sector.
constexpr std::size_t recordSize = 10;
// The same length in 64 bits, so that offset arithmetic such as the largest value divided and
// multiplied by rs is not done in a narrower type.
constexpr std::uint64_t rs = recordSize;
const char* const target = "t.kln";
const char* const journalName = "t.kln.jrn";

std::string record(char fill)
{
    return std::string(recordSize, fill);
}

// Thirty bytes, with records at offsets 0, 10 and 20. Each has its own letter, so a record written
// to the wrong place shows in the comparison.
const std::string abc = record('a') + record('b') + record('c');

// The names in the current folder, links not followed.
std::set<std::string> entries()
{
    // Tests compare this set whole, so a journal left under any name fails them, not just one
    // under the first name.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

// The whole records of the file, read through a record file.
std::string readThrough(RecordFile& file)
{
    std::string all;
    const std::int64_t count = file.recordCount();
    file.seek(0);
    std::string buffer = record('?');
    for (std::int64_t i = 0; i < count; ++i) {
        file.read(buffer.data());
        all += buffer;
    }
    return all;
}

#ifndef _WIN32
using belvora_test::FileSizeLimit;
#endif

class RecordFileJournal : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so clean_ is in place before the
    // folder is and outlives it.
    belvora_test::CleanIoState clean_;

    belvora_test::TempFolder folder_;
};

// The other tests build their journals with fnv1a64 from journal_bytes.h, so both it and the
// checksum under test are held to the same outside values. Agreement between the two alone would
// not show an error they shared.
TEST_F(RecordFileJournal, ChecksumIsFnv1a64)
{
    // The published test values of 64-bit FNV-1a.
    struct Case {
        std::string text;
        std::uint64_t hash;
    };
    // The empty text leaves the starting value of the hash as it is: 0xcbf29ce484222325 is
    // 14695981039346656037.
    const Case cases[] = {
        { "", 0xcbf29ce484222325u },
        { "a", 0xaf63dc4c8601ec8cu },
        { "foobar", 0x85944171f73967e8u },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Journal::checksum(reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size()), c.hash);
        EXPECT_EQ(belvora_test::fnv1a64(c.text), c.hash);
    }
}

// Drives Journal directly, without a RecordFile: store puts the bytes on disk, read takes them
// back and fills the fields, and remove ends the journal's life.
TEST_F(RecordFileJournal, AJournalHoldsTheWriteAndTheRecordItReplaces)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows: a journal is held without sharing until it is removed, so this test cannot read it "
                    "while the write is under way";
#endif
    struct Case {
        const char* what;
        std::uint64_t offset;
        std::string file;
    };
    // The offsets are 10, 30 and 20 in files of 30, 30 and 23 bytes, so the old record lies
    // wholly, not at all and partly inside the file.
    const Case cases[] = {
        { "an overwrite", rs, abc },
        { "an append", 3 * rs, abc },
        { "a write over a partial last record", 2 * rs, record('a') + record('b') + "ccc" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal(recordSize);
        journal.bind(u"t.kln");
        // The caller reads the record being replaced into place; what lies
        // past the file's end is not stored.
        std::memset(journal.oldRecord(), '?', recordSize);
        // For the partial record this copies min(10, 23 - 20) = 3 bytes and leaves seven question
        // marks behind them. For the append all ten stay. The comparison with journalOf below
        // expects zeros in their place.
        if (c.offset < c.file.size())
            std::memcpy(journal.oldRecord(), c.file.data() + c.offset, std::min(rs, c.file.size() - c.offset));
        int error = 0;
        ASSERT_EQ(journal.store(static_cast<std::int64_t>(c.offset), static_cast<std::int64_t>(c.file.size()),
                      record('n').data(), error),
            Journal::Stored::Yes);
        EXPECT_EQ(readBytes(journalName), journalOf(c.offset, record('n'), c.file));
        EXPECT_EQ(journal.size(), readBytes(journalName).size());

        // The fields checked next are those this read took from the disk, so they show that the
        // stored bytes can be understood again and not only that they were written.
        ASSERT_EQ(journal.read(), Journal::Contents::Whole);
        EXPECT_EQ(journal.offset(), static_cast<std::int64_t>(c.offset));
        EXPECT_EQ(journal.fileLength(), static_cast<std::int64_t>(c.file.size()));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(journal.record()), recordSize), record('n'));

        EXPECT_TRUE(journal.remove(error));
        EXPECT_FALSE(fs::exists(journalName));
        // A journal that was removed reads as absent, which is a result of its own and not an
        // error.
        EXPECT_EQ(journal.read(), Journal::Contents::Absent);
    }
    // A record past the end is not journaled as such: the caller makes the
    // gap first.
    Journal journal(recordSize);
    journal.bind(u"t.kln");
    int error = 0;
    // Offset 50 in a file of 30 bytes. The append above, at exactly the file's length, is as far
    // out as a journal is accepted in this test.
    EXPECT_EQ(journal.store(5 * rs, 3 * rs, record('n').data(), error), Journal::Stored::No);
    EXPECT_FALSE(fs::exists(journalName));
}

// Record 5 begins at byte 50 and the file ends at 30, so 20 bytes of zeros have to come first. The
// journal written after them can then record a length of 50 and describe a plain append; one
// recording 30 with offset 50 would be dropped at the next open.
TEST_F(RecordFileJournal, AWritePastTheEndMakesItsGapBeforeItsJournal)
{
    writeBytes(target, abc);
    std::vector<std::string> calls;
    // Truncations are noted too, so a gap made by changing the file's length would show up as a
    // call that is not in the expected list.
    belvora::runtime::OsTrace::listen([&](const belvora::runtime::OsCall& call) {
        if (call.kind == belvora::runtime::OsCallKind::Truncate)
            calls.push_back("truncate to " + std::to_string(call.offset));
        else if (call.kind == belvora::runtime::OsCallKind::Write)
            calls.push_back("write at " + std::to_string(call.offset) + " to " + std::string(call.path));
    });
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    file.seek(5);
    file.write(record('n').data());
    file.close();
    // The listener holds a reference to the local vector, so it is stopped before the test ends.
    // It is stopped after close, so that a write made while closing would be caught as well.
    belvora::runtime::OsTrace::stop();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(calls,
        (std::vector<std::string> { "write at 30 to t.kln", "write at 0 to t.kln.jrn", "write at 50 to t.kln" }));
    EXPECT_EQ(readBytes(target), abc + std::string(2 * recordSize, '\0') + record('n'));
}

TEST_F(RecordFileJournal, WritesLeaveNoJournal)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, char>> writes; // record index, fill
        std::string after;
    };
    const Case cases[] = {
        { "an overwrite", { { 1, 'n' } }, record('a') + record('n') + record('c') },
        { "an append", { { 3, 'n' } }, abc + record('n') },
        { "a write past the end", { { 4, 'n' } }, abc + std::string(recordSize, '\0') + record('n') },
        { "one write after another", { { 0, 'x' }, { 2, 'y' }, { 0, 'z' } }, record('z') + record('b') + record('y') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, abc);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        for (const auto& [index, fill] : c.writes) {
            file.seek(index);
            file.write(record(fill).data());
            EXPECT_EQ(IoStatus::checkpoint(), 0);
            // Checked after each write and not only after close: the journal has to be gone as
            // soon as its write is done.
            EXPECT_EQ(entries(), std::set<std::string> { target });
        }
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), c.after);
    }
}

TEST_F(RecordFileJournal, OpeningFinishesAWholeJournalAndDropsAnyOther)
{
    const auto journal = [](std::uint64_t offset, char fill, const std::string& file) {
        JournalBytes bytes;
        bytes.recordSize = recordSize;
        bytes.offset = offset;
        bytes.fileLength = file.size();
        bytes.record = record(fill);
        bytes.oldRecord = offset < file.size() ? file.substr(offset, recordSize) : "";
        bytes.oldRecord.resize(recordSize, '\0');
        return bytes;
    };
    const std::string whole = journal(rs, 'n', abc).bytes();
    const std::string ab = record('a') + record('b');
    struct Case {
        std::string what;
        std::string file; // before the open
        std::string journal;
        std::string after; // the file after it
    };
    std::vector<Case> cases = {
        { "an overwrite", abc, whole, record('a') + record('n') + record('c') },
        { "an overwrite of the first record", abc, journal(0, 'n', abc).bytes(),
            record('n') + record('b') + record('c') },
        { "an overwrite of the last record", abc, journal(2 * rs, 'n', abc).bytes(),
            record('a') + record('b') + record('n') },
        { "an overwrite that had landed", record('a') + record('n') + record('c'), whole,
            record('a') + record('n') + record('c') },
        { "an append", ab, journal(2 * rs, 'n', ab).bytes(), abc.substr(0, 2 * rs) + record('n') },
        { "an append that had landed", ab + record('n'), journal(2 * rs, 'n', ab).bytes(), ab + record('n') },
        // A write past the end has made its gap before its journal.
        { "an append past the end", ab, journal(3 * rs, 'n', ab).bytes(), ab },
        // Not what the write can have left: the file was changed since.
        { "another record in its place", record('a') + record('x') + record('c'), whole,
            record('a') + record('x') + record('c') },
        { "an overwrite cut part of the way", record('a') + "nnnnbbbbbb" + record('c'), whole,
            record('a') + record('n') + record('c') },
        { "new, old and neither bytes", record('a') + "nnnnbxbbbb" + record('c'), whole,
            record('a') + "nnnnbxbbbb" + record('c') },
        { "an append into a file that has become shorter", record('a'), journal(2 * rs, 'n', ab).bytes(), record('a') },
        { "an append into a file that has become longer", abc + record('d'), journal(4 * rs, 'n', abc).bytes(),
            abc + record('d') },
        { "a record into an emptied file", "", journal(0, 'n', abc).bytes(), "" },
        { "one byte too many", abc, whole + "x", abc },
        { "another tag", abc,
            [&] {
                JournalBytes j = journal(rs, 'n', abc);
                j.tag = "BelvJrnL";
                return j.bytes();
            }(),
            abc },
        { "the first version", abc,
            [&] {
                JournalBytes j = journal(rs, 'n', abc);
                j.version = 1;
                return j.bytes();
            }(),
            abc },
        { "a longer record", abc,
            [&] {
                JournalBytes j = journal(rs, 'n', abc);
                j.recordSize = recordSize + 1;
                j.record += 'n';
                j.oldRecord += 'b';
                return j.bytes();
            }(),
            abc },
        { "a shorter record", abc,
            [&] {
                JournalBytes j = journal(rs, 'n', abc);
                j.recordSize = recordSize - 1;
                j.record.pop_back();
                j.oldRecord.pop_back();
                return j.bytes();
            }(),
            abc },
        { "a record changed after its checksum", abc,
            [&] {
                std::string bytes = whole;
                bytes[Journal::headerSize + 3] = 'x';
                return bytes;
            }(),
            abc },
        { "the checksum of another journal", abc,
            whole.substr(0, whole.size() - Journal::checksumSize)
                + journal(2 * rs, 'n', abc).bytes().substr(whole.size() - Journal::checksumSize),
            abc },
        { "an offset inside a record", abc, journal(rs + 1, 'n', abc).bytes(), abc },
        { "an offset of one byte", abc, journal(1, 'n', abc).bytes(), abc },
        { "the last record offset there is", abc,
            journal(std::numeric_limits<std::uint64_t>::max() / rs * rs, 'n', abc).bytes(), abc },
        { "an offset past the largest file", abc,
            journal(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / rs * rs + rs, 'n', abc)
                .bytes(),
            abc },
    };
    // Cut short while it was written: the file was not touched yet.
    for (const std::size_t length : { std::size_t { 0 }, std::size_t { 7 }, Journal::headerSize,
             Journal::headerSize + recordSize, whole.size() - 1 })
        cases.push_back({ "a journal of " + std::to_string(length) + " bytes", abc, whole.substr(0, length), abc });

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, c.file);
        writeBytes(journalName, c.journal);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(file.position(), 0);
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), c.after);
        EXPECT_EQ(entries(), std::set<std::string> { target });
        EXPECT_EQ(readThrough(file), c.after.substr(0, c.after.size() / rs * rs));
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
    }
}

TEST_F(RecordFileJournal, AWriteCutAnywhereIsFinishedAndNothingElse)
{
    // Records of 1300 bytes: the second one, at 1300, holds the sector
    // boundaries 1536, 2048 and 2560 of the file. A crash cuts at those; a
    // write that fails part of the way, at any byte.
    constexpr std::size_t size = 1300;
    const auto fill = [](char c) { return std::string(size, c); };
    const auto cut = [&](std::size_t at, const std::string& tail) {
        return fill('a') + fill('n').substr(0, at) + tail;
    };
    const std::string old = fill('a') + fill('b') + fill('c');
    const std::string done = fill('a') + fill('n') + fill('c');
    const std::string appended = fill('a') + fill('n');
    struct Case {
        const char* what;
        std::string file;
        std::string before; // the file the journal's write began on
        bool finished;
    };
    const Case cases[] = {
        { "new up to the first boundary", cut(236, fill('b').substr(236) + fill('c')), old, true },
        { "new up to the last boundary", cut(1260, fill('b').substr(1260) + fill('c')), old, true },
        { "new up to a byte past a boundary", cut(237, fill('b').substr(237) + fill('c')), old, true },
        { "new up to a byte before a boundary", cut(235, fill('b').substr(235) + fill('c')), old, true },
        { "new up to a boundary, then neither", cut(748, std::string(size - 748, 'x') + fill('c')), old, false },
        // Longer than the file was, shorter than the write makes it: not the
        // file the journal is for. Its whole records are the old ones.
        { "an append cut at a boundary", cut(748, ""), fill('a'), false },
        { "an append cut off a boundary", cut(747, ""), fill('a'), false },
        { "an append cut at a boundary and more after it", cut(748, "") + "zz", fill('a'), false },
        // The sectors of a write reach the disk in any order.
        { "old head, new tail", fill('a') + fill('b').substr(0, 236) + fill('n').substr(236) + fill('c'), old, true },
        { "new, old, new", cut(236, fill('b').substr(236, 512) + fill('n').substr(748) + fill('c')), old, true },
        { "old head, new tail cut a byte off its boundary",
            fill('a') + fill('b').substr(0, 237) + fill('n').substr(237) + fill('c'), old, true },
        // A failed write of 700 bytes, then a failed rollback of 300.
        { "old, new, old",
            fill('a') + fill('b').substr(0, 300) + fill('n').substr(300, 400) + fill('b').substr(700) + fill('c'), old,
            true },
        // An append's new length arrives without some of its data: zeros.
        { "an append with only its length", fill('a') + std::string(size, '\0'), fill('a'), true },
        { "an append with zeros where sectors are missing",
            fill('a') + std::string(236, '\0') + fill('n').substr(236, 512) + std::string(size - 748, '\0'), fill('a'),
            true },
        { "an append with zeros off a boundary", fill('a') + std::string(237, '\0') + fill('n').substr(237), fill('a'),
            true },
        { "an overwrite with zeros inside the old file",
            cut(236, std::string(512, '\0') + fill('b').substr(748) + fill('c')), old, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, c.file);
        writeBytes(journalName, journalOf(size, fill('n'), c.before));
        RecordFile file(size);
        file.bind(u"t.kln");
        file.openOrCreate();
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        const std::string finished = c.before.size() > size ? done : appended;
        EXPECT_EQ(readBytes(target), c.finished ? finished : c.file);
        EXPECT_EQ(entries(), std::set<std::string> { target });
    }
}

// The recorded length is held against the file's real one. Most journals here name a whole record
// offset, have a correct checksum and still must be dropped, because finishing them would act on a
// file of another length.
TEST_F(RecordFileJournal, AJournalIsAppliedOnlyToTheFileItWasWrittenFor)
{
    // Client records; every journal here checks out, and none may grow the
    // file or change it outside one record.
    constexpr std::size_t size = 4546;
    const auto fill = [](char c) { return std::string(size, c); };
    const std::string three = fill('a') + fill('b') + fill('c');
    const std::uint64_t length = three.size();
    // The length is passed apart from the offset, so a case can record one that does not fit the
    // file. The old record is still taken from the real file, or is zeros past its end.
    const auto journal = [&](std::uint64_t offset, std::uint64_t fileLength) {
        JournalBytes bytes;
        bytes.recordSize = size;
        bytes.offset = offset;
        bytes.fileLength = fileLength;
        bytes.record = fill('n');
        bytes.oldRecord = offset < three.size() ? three.substr(offset, size) : "";
        bytes.oldRecord.resize(size, '\0');
        return bytes.bytes();
    };
    struct Case {
        const char* what;
        std::string file;
        std::string journal;
        std::string after;
    };
    // The real length is 3 * 4546 = 13638. The first offset, 4546 * 1048576 = 4766826496, is a
    // multiple of the record size and does not fit in 32 bits. It is refused both with the true
    // length and with a recorded length equal to it, so agreement inside the journal is not
    // enough.
    const Case cases[] = {
        { "an offset of 4546 MiB", three, journal(std::uint64_t { 4546 } << 20, length), three },
        { "an offset near a terabyte", three, journal(std::uint64_t { 1000000000000 } / size * size, length), three },
        { "an offset one record past the end", three, journal(length + size, length), three },
        { "an offset far out, with the length it would need", three,
            journal(std::uint64_t { 4546 } << 20, std::uint64_t { 4546 } << 20), three },
        { "a recorded length far out, the file as it is", three, journal(size, std::uint64_t { 1000000000000 }),
            three },
        { "a file grown by two records since", three + fill('d') + fill('e'), journal(3 * size, length),
            three + fill('d') + fill('e') },
        { "a file shorter than the journal says", fill('a'), journal(size, length), fill('a') },
        // The writes a journal is for.
        { "an overwrite", three, journal(size, length), fill('a') + fill('n') + fill('c') },
        { "an append", three, journal(length, length), three + fill('n') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("Klijenti.kln", c.file);
        writeBytes("Klijenti.kln.jrn", c.journal);
        RecordFile file(size);
        file.bind(u"Klijenti.kln");
        file.openOrCreate();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        // Asked before close: an offset far out must not have made the open file count more
        // records than it holds.
        EXPECT_EQ(file.recordCount(), static_cast<std::int64_t>(c.after.size() / size));
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(fs::file_size("Klijenti.kln"), c.after.size());
        // Compared inside EXPECT_TRUE so that a failure does not print two strings of thousands of
        // bytes.
        EXPECT_TRUE(readBytes("Klijenti.kln") == c.after);
        EXPECT_EQ(entries(), std::set<std::string> { "Klijenti.kln" });
    }
}

TEST_F(RecordFileJournal, GarbageUnderTheJournalsNameIsDropped)
{
    const std::string whole = journalOf(rs, record('n'), abc);
    // A fixed seed, so that a round that fails can be run again with the same library.
    std::mt19937 random(7);
    // Drawn as int and narrowed later, because the standard does not allow character types for
    // this distribution.
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 2 * whole.size());
    // Lengths run from 0 to 120, twice a real journal. Odd rounds take 16 bytes from a real one,
    // which are its tag, version and record size, so those fields match and the rest has to give
    // the garbage away. A shorter string grows to 16 bytes by this.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::string garbage(length(random), '\0');
        for (char& c : garbage)
            c = static_cast<char>(byte(random));
        // Every other one begins as a journal of this file would.
        if (round % 2 == 1)
            garbage.replace(0, std::min(garbage.size(), std::size_t { 16 }), whole, 0, 16);
        writeBytes(target, abc);
        writeBytes(journalName, garbage);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), abc);
        EXPECT_FALSE(fs::exists(journalName));
    }
}

TEST_F(RecordFileJournal, ReopeningReadsWhatTheJournalFinished)
{
    writeBytes(target, abc);
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    std::string buffer = record('?');
    // Gives the record file the chance to hold later records in memory, which would be out of date
    // once the journal is finished.
    file.read(buffer.data());
    ASSERT_EQ(IoStatus::checkpoint(), 0);
    ASSERT_EQ(buffer, record('a'));

    // Another copy of the program, killed while it wrote record 1.
    writeBytes(journalName, journalOf(rs, record('n'), abc));
    file.openOrCreate();
    // The second open, made without a close, puts the position back to the start. This read
    // therefore gives record 0 again and the next one record 1.
    file.read(buffer.data());
    EXPECT_EQ(buffer, record('a'));
    file.read(buffer.data());
    EXPECT_EQ(buffer, record('n')) << "read from the file, not from the block read before";
    EXPECT_EQ(IoStatus::checkpoint(), 0);
}

TEST_F(RecordFileJournal, JournalStepsAreNotFileSteps)
{
    // The seam counts only the steps the caller takes, and a journal found
    // at the open is finished whatever the seam does to the steps after it.
    struct Case {
        FileStep step;
        const char* what;
        int steps;
    };
    // The counts are those of the calls below: one open, two writes, one close. Finishing the
    // journal at the open and journaling both writes touch files as well, and none of that may be
    // added.
    const Case cases[] = {
        { FileStep::Open, "opens", 1 },
        { FileStep::Write, "writes", 2 },
        { FileStep::Close, "closes", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, abc);
        writeBytes(journalName, journalOf(rs, record('n'), abc));
        // Armed for the thousandth step, which never comes, so this only counts. It is armed
        // before the open, so steps taken to finish the journal would be seen.
        StepFaults::arm(c.step, 1000, 77);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        file.seek(0);
        file.write(record('x').data());
        file.write(record('y').data());
        file.close();
        EXPECT_EQ(StepFaults::seen(), c.steps);
        StepFaults::disarm();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        // Record 1 was made n by the open and then y by the second write, so the journal's record
        // does not come back over a later one.
        EXPECT_EQ(readBytes(target), record('x') + record('y') + record('c'));
    }

    writeBytes(target, abc);
    writeBytes(journalName, journalOf(rs, record('n'), abc));
    // Now the very first write step fails with 77. If finishing the journal counted as one, the
    // open would use up the failure and leave record 1 unfinished.
    StepFaults::arm(FileStep::Write, 1, 77);
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes(target), record('a') + record('n') + record('c'));
    file.write(record('x').data());
    EXPECT_EQ(IoStatus::checkpoint(), 77);
    // The x never reached the file, while the n from the open stays.
    EXPECT_EQ(readBytes(target), record('a') + record('n') + record('c'));
    EXPECT_EQ(entries(), std::set<std::string> { target });
}

TEST_F(RecordFileJournal, AFailedWriteLeavesNoJournalAndIsNeverApplied)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        // Arranges the failure; what it returns undoes what must not outlive
        // the write.
        std::function<std::shared_ptr<void>()> fail;
        std::int64_t index;
        int number;
    };
    std::vector<Case> cases = {
        { "a failure from the step seam", [] { writeBytes(target, abc); },
            [] {
                StepFaults::arm(FileStep::Write, 1, 77);
                return std::shared_ptr<void>();
            },
            1, 77 },
    };
#ifndef _WIN32
    // The journal fits under the limit; the record, after the file's end,
    // does not.
    cases.push_back({ "a write past the largest file allowed",
        [] { writeBytes(target, abc + record('d') + record('e') + record('f')); },
        [] { return std::make_shared<FileSizeLimit>(journalOf(0, record('n'), abc).size()); }, 6, EFBIG });
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const bool regular = fs::is_regular_file(fs::symlink_status(target));
        const std::string before = regular ? readBytes(target) : "";
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        ASSERT_EQ(IoStatus::checkpoint(), 0);
        {
            const std::shared_ptr<void> undo = c.fail();
            file.seek(c.index);
            file.write(record('n').data());
            EXPECT_EQ(IoStatus::checkpoint(), c.number);
            StepFaults::disarm();
        }
        EXPECT_EQ(entries(), std::set<std::string> { target });
        file.close();

        RecordFile again(recordSize);
        again.bind(u"t.kln");
        again.openOrCreate();
        again.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        if (regular) {
            EXPECT_EQ(readBytes(target), before);
        }
        EXPECT_EQ(entries(), std::set<std::string> { target });
        fs::remove(target);
    }
}

TEST_F(RecordFileJournal, AWriteTornPartWayLeavesARecordWhole)
{
    // Records of 1300 bytes, so that a tear can fall inside a sector, on a
    // sector boundary or a byte either side of one.
    constexpr std::size_t size = 1300;
    const auto fill = [](char c) { return std::string(size, c); };
    const std::string old = fill('a') + fill('b') + fill('c');
    struct Where {
        const char* what;
        std::int64_t index;
    };
    const Where places[] = { { "an overwrite", 1 }, { "an append", 3 } };
    // Once: the record write tears and the old record goes back. Twice: the
    // write that puts it back tears as well (an append has no such write),
    // and the journal, kept as it was, makes the new record whole at the
    // next open.
    const std::string renewed = fill('a') + fill('n') + fill('c');
    for (const int tears : { 1, 2 }) {
        for (const Where& where : places) {
            for (const std::size_t stored :
                { std::size_t { 1 }, std::size_t { 511 }, std::size_t { 512 }, std::size_t { 513 }, size - 1 }) {
                SCOPED_TRACE(std::string(where.what) + ", " + std::to_string(stored) + " bytes stored, "
                    + std::to_string(tears) + " tear(s)");
                writeBytes(target, old);
                RecordFile file(size);
                file.bind(u"t.kln");
                file.openOrCreate();
                ASSERT_EQ(IoStatus::checkpoint(), 0);
                StepFaults::tearWrites(stored, 77, tears);
                file.seek(where.index);
                file.write(fill('n').data());
                StepFaults::disarm();
                EXPECT_EQ(IoStatus::checkpoint(), 77);
                EXPECT_EQ(file.position(), where.index);
                file.close();
                const bool kept = tears == 2 && where.index < 3;
                if (kept) {
                    EXPECT_FALSE(readBytes(target) == old);
                    EXPECT_EQ(entries(), (std::set<std::string> { target, journalName }));
                    EXPECT_TRUE(readBytes(journalName) == journalOf(size, fill('n'), old));
                } else {
                    EXPECT_TRUE(readBytes(target) == old);
                    EXPECT_EQ(entries(), std::set<std::string> { target });
                }

                file.openOrCreate();
                EXPECT_EQ(file.recordCount(), 3);
                file.close();
                EXPECT_EQ(IoStatus::checkpoint(), 0);
                EXPECT_TRUE(readBytes(target) == (kept ? renewed : old));
                EXPECT_EQ(entries(), std::set<std::string> { target });
            }
        }
    }
}

TEST_F(RecordFileJournal, AFailedWriteThatReportsNothingStoredIsRolledBackToo)
{
    // A write to a share can fail reporting no bytes stored when part of
    // them reached the server; that part is written here through another
    // handle, right before the write that then stores nothing.
    writeBytes(target, abc);
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    ASSERT_EQ(IoStatus::checkpoint(), 0);
    StepFaults::beforeRecordWrite([] {
        std::fstream share(target, std::ios::in | std::ios::out | std::ios::binary);
        share.seekp(recordSize);
        share.write(record('n').data(), recordSize / 2);
        EXPECT_TRUE(share.good());
    });
    StepFaults::tearWrites(0, 77, 1);
    file.seek(1);
    file.write(record('n').data());
    StepFaults::disarm();
    EXPECT_EQ(IoStatus::checkpoint(), 77);
    file.close();
    EXPECT_TRUE(readBytes(target) == abc);
    EXPECT_EQ(entries(), std::set<std::string> { target });
}

#ifndef _WIN32
TEST_F(RecordFileJournal, AWriteTornOnAFullDiskLeavesARecordWhole)
{
    // The largest file allowed, 2000 bytes, stands for a disk that fills
    // up: record 1 of 1300 bytes reaches byte 2000 only, and a journal
    // (2640 bytes) does not fit at all.
    constexpr std::size_t size = 1300;
    const auto fill = [](char c) { return std::string(size, c); };
    const std::string old = fill('a') + fill('b') + fill('c');
    struct Case {
        const char* what;
        bool limitFirst; // before the journal, or right before the record write
        int tears; // of the seam, storing 700 bytes, then nothing
        int number;
        bool kept; // the journal stays
        std::string after; // after the next open
    };
    const Case cases[] = {
        // The journal fails; the record write stores 700 bytes and fails.
        { "without a journal", true, 0, EFBIG, false, old },
        // The journal is stored; the record write stores 700 bytes, the
        // rollback nothing, and no journal could be rewritten now.
        { "a rollback that fails", false, 2, 77, true, fill('a') + fill('n') + fill('c') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, old);
        RecordFile file(size);
        file.bind(u"t.kln");
        file.openOrCreate();
        ASSERT_EQ(IoStatus::checkpoint(), 0);
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limitFirst)
                limit = std::make_unique<FileSizeLimit>(2000);
            else
                StepFaults::beforeRecordWrite([&] { limit = std::make_unique<FileSizeLimit>(2000); });
            StepFaults::tearWrites(700, 77, c.tears);
            file.seek(1);
            file.write(fill('n').data());
            StepFaults::disarm();
        }
        EXPECT_EQ(IoStatus::checkpoint(), c.number);
        file.close();
        if (c.kept) {
            EXPECT_TRUE(readBytes(journalName) == journalOf(size, fill('n'), old));
        } else {
            EXPECT_TRUE(readBytes(target) == old);
            EXPECT_EQ(entries(), std::set<std::string> { target });
        }
        file.openOrCreate();
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_TRUE(readBytes(target) == c.after);
        EXPECT_EQ(entries(), std::set<std::string> { target });
    }
}

TEST_F(RecordFileJournal, AnAppendTornByTheLargestFileAllowedLeavesTheFileAsItWas)
{
    // A real tear: the file may grow by a few bytes of the record only, and
    // the write stops there with EFBIG. The journal, shorter than the file,
    // fits.
    const std::string six = abc + record('d') + record('e') + record('f');
    ASSERT_LE(journalOf(0, record('n'), abc).size(), six.size());
    for (const std::size_t stored : { std::size_t { 1 }, recordSize / 2, recordSize - 1 }) {
        SCOPED_TRACE(std::to_string(stored) + " bytes stored");
        writeBytes(target, six);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        ASSERT_EQ(IoStatus::checkpoint(), 0);
        std::vector<std::int64_t> written; // the sizes that reached the file
        belvora::runtime::OsTrace::listen([&](const belvora::runtime::OsCall& call) {
            if (call.kind == belvora::runtime::OsCallKind::Write && call.path == "t.kln")
                written.push_back(static_cast<std::int64_t>(call.bytes.size()));
        });
        {
            FileSizeLimit limit(six.size() + stored);
            file.seek(6);
            file.write(record('n').data());
        }
        belvora::runtime::OsTrace::stop();
        EXPECT_EQ(IoStatus::checkpoint(), EFBIG);
        EXPECT_EQ(written, std::vector<std::int64_t> { static_cast<std::int64_t>(stored) });
        EXPECT_EQ(file.recordCount(), 6);
        file.close();
        EXPECT_EQ(readBytes(target), six);
        EXPECT_EQ(entries(), std::set<std::string> { target });
    }
}
#endif

TEST_F(RecordFileJournal, SomethingElseUnderTheJournalsNameIsLeftAlone)
{
    struct Case {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
    };
    std::vector<Case> cases = {
        { "a directory",
            [] {
                fs::create_directory(journalName);
                writeBytes(fs::path(journalName) / "inside", journalOf(rs, record('n'), abc));
            },
            fs::file_type::directory },
    };
#ifndef _WIN32
    cases.push_back({ "a link to a whole journal",
        [] {
            writeBytes("elsewhere", journalOf(rs, record('n'), abc));
            fs::create_symlink("elsewhere", journalName);
        },
        fs::file_type::symlink });
    cases.push_back(
        { "a pipe", [] { ASSERT_EQ(::mkfifo(journalName, 0666), 0) << std::strerror(errno); }, fs::file_type::fifo });
#endif
    const std::string written = record('a') + record('w') + record('c');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, abc);
        c.make();
        const std::set<std::string> before = entries();
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), abc);
        EXPECT_EQ(entries(), before);
        EXPECT_EQ(fs::symlink_status(journalName).type(), c.type);
        // A write goes ahead without a journal, and nothing that is in the
        // way is written through.
        file.seek(1);
        file.write(record('w').data());
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), written);
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(journalName)));
        if (fs::exists("elsewhere")) {
            EXPECT_EQ(readBytes("elsewhere"), journalOf(rs, record('n'), abc));
        }
        fs::remove_all(journalName);
        fs::remove_all("elsewhere");
        fs::remove(target);
    }
}

#ifndef _WIN32
TEST_F(RecordFileJournal, AWriteGoesAheadWhenItsJournalDoesNotFit)
{
    // The file may not grow past its own size, so the journal, longer than
    // a record, does not fit while an overwrite does.
    writeBytes(target, abc);
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    {
        FileSizeLimit limit(abc.size());
        file.seek(1);
        file.write(record('w').data());
        EXPECT_EQ(IoStatus::checkpoint(), 0);
    }
    EXPECT_EQ(readBytes(target), record('a') + record('w') + record('c'));
    EXPECT_EQ(entries(), std::set<std::string> { target });
}
#endif

TEST_F(RecordFileJournal, AFlushThatFailsFailsTheWriteWithTheSystemsNumberAndKeepsTheJournal)
{
    // A disk that takes the record but cannot keep it.
    constexpr int number = 5;
    writeBytes(target, "");
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    ASSERT_EQ(IoStatus::checkpoint(), 0);
    StepFaults::failFlushes(number);
    file.seek(0);
    file.write(record('n').data());
    EXPECT_EQ(IoStatus::checkpoint(), number);
    EXPECT_EQ(file.position(), 0);
    file.close();
    const std::string journal = journalOf(0, record('n'), "");
    EXPECT_EQ(readBytes(journalName), journal);

    // The next open writes the record again, and keeps the journal while
    // the flush still fails, and says so.
    writeBytes(target, "");
    file.openOrCreate();
    file.close();
    EXPECT_EQ(IoStatus::checkpoint(), number);
    EXPECT_EQ(readBytes(journalName), journal);

    // Once the file can be flushed, the next start finishes the save that was
    // reported as failed, whatever of it the disk had kept.
    StepFaults::disarm();
    writeBytes(target, "");
    file.openOrCreate();
    file.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes(target), record('n'));
    EXPECT_EQ(entries(), std::set<std::string> { target });
}

TEST_F(RecordFileJournal, NothingIsWrittenThroughALink)
{
    enum class Link { Symbolic, Hard };
    struct Case {
        const char* name;
        Link link;
    };
    std::vector<Case> cases;
    for (const char* name : { "t.kln.jrn", "t.kln.jrn1", "t.kln.jrn2", "t.kln.jrn3", "t.kln" }) {
#ifndef _WIN32
        // Wine follows a symbolic link as if it were its target, and makes
        // none of its own: only the POSIX side sees one.
        cases.push_back({ name, Link::Symbolic });
#endif
        cases.push_back({ name, Link::Hard });
    }
    for (const Case& c : cases) {
        const bool dataFile = std::string(c.name) == target;
        SCOPED_TRACE(std::string(c.name) + (c.link == Link::Hard ? ", a hard link" : ", a symbolic link"));
        // The file elsewhere is what a link under that name would most
        // tempt the program to use: a journal that fits, or the records.
        const std::string elsewhere = dataFile ? abc : journalOf(rs, record('n'), abc);
        writeBytes("elsewhere", elsewhere);
        if (!dataFile)
            writeBytes(target, abc);
        if (c.link == Link::Hard)
            fs::create_hard_link("elsewhere", c.name);
        else
            fs::create_symlink("elsewhere", c.name);
        const std::set<std::string> names = entries();

        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        const int number = IoStatus::checkpoint();
        file.seek(1);
        file.write(record('w').data());
        file.close();
        file.openOrCreate();
        file.close();
        if (dataFile) {
            // A name the program cannot use; a new file is not made there
            // either.
#ifdef _WIN32
            EXPECT_EQ(number, 1142); // ERROR_TOO_MANY_LINKS
#else
            EXPECT_EQ(number, c.link == Link::Hard ? EMLINK : ELOOP);
#endif
            EXPECT_EQ(IoStatus::checkpoint(), IoStatus::NotOpen);
            EXPECT_EQ(file.createNew(), RecordFile::CreateResult::AlreadyExists);
        } else if (c.link == Link::Hard) {
            // A journal with a second name may be an older journal: never
            // passed over, never used. The open and the write fail with the
            // number, nothing written.
#ifdef _WIN32
            EXPECT_EQ(number, 1142); // ERROR_TOO_MANY_LINKS
#else
            EXPECT_EQ(number, EMLINK);
#endif
            EXPECT_EQ(IoStatus::checkpoint(), number);
            EXPECT_EQ(readBytes(target), abc);
        } else {
            EXPECT_EQ(number, 0);
            EXPECT_EQ(IoStatus::checkpoint(), 0);
            EXPECT_EQ(readBytes(target), record('a') + record('w') + record('c'));
        }
        EXPECT_EQ(readBytes("elsewhere"), elsewhere);
        EXPECT_EQ(entries(), names);
        for (const auto& name : names)
            fs::remove(name);
    }
}

#ifndef _WIN32
TEST_F(RecordFileJournal, AJournalThatCouldNotBeRemovedIsLeftAlone)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may change any folder";
    fs::create_directory("kept");
    writeBytes("kept/t.kln", abc);
    const std::string journal = journalOf(rs, record('n'), abc);
    writeBytes("kept/t.kln.jrn", journal);
    fs::permissions("kept", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    RecordFile file(recordSize);
    file.bind(u"kept/t.kln");
    file.openOrCreate();
    file.close();
    // It may be older than any later save: the open says it waits.
    EXPECT_EQ(IoStatus::checkpoint(), EACCES);
    EXPECT_EQ(readBytes("kept/t.kln"), abc);
    EXPECT_EQ(readBytes("kept/t.kln.jrn"), journal);
    fs::permissions("kept", fs::perms::owner_all, fs::perm_options::replace);
}

// A folder whose files can be written but not removed, as long as it lives.
class FolderWithoutRemovals {
public:
    explicit FolderWithoutRemovals(fs::path folder)
        : folder_(std::move(folder))
    {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    }
    ~FolderWithoutRemovals() { fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace); }
    FolderWithoutRemovals(const FolderWithoutRemovals&) = delete;
    FolderWithoutRemovals& operator=(const FolderWithoutRemovals&) = delete;

private:
    fs::path folder_;
};

TEST_F(RecordFileJournal, AWriteNeverFinishesAJournalTheOpenLeftAlone)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may change any folder";
    // A stale journal of record 1 in a folder where nothing can be removed:
    // add a visit, delete it, edit the first one, choose the client again.
    // The journal cannot be taken, and it may be older than any of these
    // saves: the open says so, and each step fails with the number, nothing
    // written, rather than go past it.
    fs::create_directory("kept");
    writeBytes("kept/t.kln", abc);
    const std::string stale = journalOf(rs, record('n'), abc);
    writeBytes("kept/t.kln.jrn", stale);
    {
        FolderWithoutRemovals readOnly("kept");
        RecordFile file(recordSize);
        file.bind(u"kept/t.kln");
        file.openOrCreate();
        EXPECT_EQ(IoStatus::checkpoint(), EACCES);
        file.seek(3);
        file.write(record('d').data());
        EXPECT_EQ(IoStatus::checkpoint(), EACCES);
        EXPECT_TRUE(readBytes("kept/t.kln") == abc);
        file.seek(2);
        file.truncate();
        EXPECT_EQ(IoStatus::checkpoint(), EACCES);
        file.seek(0);
        file.write(record('x').data());
        EXPECT_EQ(IoStatus::checkpoint(), EACCES);
        file.close();
        file.openOrCreate();
        EXPECT_EQ(file.recordCount(), 3);
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), EACCES);
    }
    EXPECT_TRUE(readBytes("kept/t.kln") == abc);
    EXPECT_TRUE(readBytes("kept/t.kln.jrn") == stale);
    // Once the folder allows removals, the next open finishes the journal.
    RecordFile file(recordSize);
    file.bind(u"kept/t.kln");
    file.openOrCreate();
    file.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_TRUE(readBytes("kept/t.kln") == record('a') + record('n') + record('c'));
    EXPECT_FALSE(fs::exists("kept/t.kln.jrn"));
}

TEST_F(RecordFileJournal, AJournalThatWasNotRemovedFailsTheWriteWithTheSystemsNumber)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may change any folder";
    fs::create_directory("kept");
    {
        // The journal itself: its removal is not reported as done.
        Journal journal(recordSize);
        journal.bind(u"kept/t.kln");
        std::memset(journal.oldRecord(), 'b', recordSize);
        int error = 0;
        ASSERT_EQ(journal.store(rs, 3 * rs, record('n').data(), error), Journal::Stored::Yes);
        FolderWithoutRemovals readOnly("kept");
        EXPECT_FALSE(journal.remove(error));
        EXPECT_EQ(error, EACCES);
        EXPECT_FALSE(journal.held());
    }
    EXPECT_EQ(readBytes("kept/t.kln.jrn"), "");
    fs::remove("kept/t.kln.jrn");

    // A write whose folder stops allowing removals while it is under way.
    writeBytes("kept/t.kln", abc);
    RecordFile file(recordSize);
    file.bind(u"kept/t.kln");
    file.openOrCreate();
    std::unique_ptr<FolderWithoutRemovals> readOnly;
    belvora::runtime::OsTrace::listen([&](const belvora::runtime::OsCall& call) {
        if (call.kind == belvora::runtime::OsCallKind::Write && call.path == "kept/t.kln")
            readOnly = std::make_unique<FolderWithoutRemovals>("kept");
    });
    file.seek(1);
    file.write(record('n').data());
    belvora::runtime::OsTrace::stop();
    EXPECT_EQ(IoStatus::checkpoint(), EACCES);
    EXPECT_EQ(file.position(), 1);
    EXPECT_TRUE(readBytes("kept/t.kln") == record('a') + record('n') + record('c'));
    // The journal that stays is empty: the record saved back to what it was,
    // without a journal as the name is refused, is not undone by the next
    // open once the folder allows removals again.
    EXPECT_EQ(readBytes("kept/t.kln.jrn"), "");
    file.seek(1);
    file.write(record('b').data());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    file.close();
    readOnly.reset();
    file.openOrCreate();
    file.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("kept/t.kln"), abc);
    EXPECT_FALSE(fs::exists("kept/t.kln.jrn"));
}
#endif

TEST_F(RecordFileJournal, TwoCopiesNeverInterleaveAReplayAndAWrite)
{
#ifdef _WIN32
    static constexpr int held = 33; // ERROR_LOCK_VIOLATION
#else
    static constexpr int held = EWOULDBLOCK;
#endif
    // Two record files on one name stand for two running copies, both with
    // the file open. A copy that is gone then leaves a journal of record 1
    // (under `stale`). The first copy takes a step, and right before it
    // writes a record the second acts.
    struct Case {
        const char* what;
        const char* stale;
        // The first copy's step, and what the second does in the middle of it.
        std::function<void(RecordFile& first)> step;
        std::function<void(RecordFile& second)> meanwhile;
        std::string after; // once both are done
    };
    const Case cases[] = {
        // The open has found that the journal fits the file: a save of the
        // same record by the other copy must not be acknowledged and then
        // written over.
        { "a write during a replay", "t.kln.jrn", [](RecordFile& first) { first.openOrCreate(); },
            [](RecordFile& second) {
                second.seek(1);
                second.write(record('y').data());
            },
            record('a') + record('n') + record('c') },
        // The other copy's open leaves every journal alone while the write
        // is under way, and says so: the journal it could not look at may
        // cover a record. Its own write waits for the lock, then fails.
        { "a replay and a write during a write", "t.kln.jrn1",
            [](RecordFile& first) {
                first.seek(1);
                first.write(record('x').data());
            },
            [](RecordFile& second) {
                second.openOrCreate();
                EXPECT_EQ(IoStatus::checkpoint(), held);
                second.seek(2);
                second.write(record('y').data());
            },
            record('a') + record('x') + record('c') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, abc);
        RecordFile first(recordSize);
        RecordFile second(recordSize);
        first.bind(u"t.kln");
        second.bind(u"t.kln");
        first.openOrCreate();
        second.openOrCreate();
        ASSERT_EQ(IoStatus::checkpoint(), 0);
        writeBytes(c.stale, journalOf(rs, record('n'), abc));
        int during = -1;
        StepFaults::beforeRecordWrite([&] {
            c.meanwhile(second);
            during = IoStatus::checkpoint();
        });
        c.step(first);
        StepFaults::disarm();
        EXPECT_EQ(during, held) << "the second copy waited, then failed, and acknowledged nothing";
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), c.after);
        // Nothing is left that could undo what the first copy did.
        first.close();
        second.openOrCreate();
        second.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), c.after);
        EXPECT_EQ(entries(), std::set<std::string> { target });
    }
}

TEST_F(RecordFileJournal, TheJournalOfACopyThatIsGoneIsFinishedUnderAnyOfItsNames)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> journals; // name, bytes
        bool writeFirst; // found by a write rather than by the open
        std::string after;
    };
    const std::string ab = record('a') + record('b');
    // Two journals can be finished in one open because each is checked against the file's length
    // and its own record only. Putting m into record 0 changes neither the 30 bytes of length nor
    // record 1, so the second journal still fits.
    const Case cases[] = {
        { "under the second name", { { "t.kln.jrn1", journalOf(rs, record('n'), abc) } }, false,
            record('a') + record('n') + record('c') },
        { "under the last name", { { "t.kln.jrn3", journalOf(2 * rs, record('n'), abc) } }, false, ab + record('n') },
        { "two copies gone, two records",
            { { "t.kln.jrn", journalOf(0, record('m'), abc) }, { "t.kln.jrn2", journalOf(rs, record('n'), abc) } },
            false, record('m') + record('n') + record('c') },
        // Another copy was killed after this one opened the file: the write
        // that takes the name finishes that journal first.
        { "found by a write", { { "t.kln.jrn", journalOf(0, record('m'), abc) } }, true,
            record('m') + record('b') + record('w') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(target, abc);
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        if (c.writeFirst)
            file.openOrCreate();
        // Laid down after the open when a write is to find them and before it otherwise. That
        // order is the whole difference between the two kinds of case.
        for (const auto& [name, bytes] : c.journals)
            writeBytes(name, bytes);
        if (c.writeFirst) {
            // The write goes to record 2 and the journal is for record 0, so both changes can be
            // seen in the result.
            file.seek(2);
            file.write(record('w').data());
        } else {
            file.openOrCreate();
        }
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(target), c.after);
        EXPECT_EQ(entries(), std::set<std::string> { target });
    }
}

TEST_F(RecordFileJournal, CreatingDropsTheJournalOfWhatWasThere)
{
    // Belongs to a file of 30 bytes that is not there when the name is created anew, so nothing of
    // it may reach the new file.
    const std::string stale = journalOf(0, record('n'), abc);

    // A new file under a name whose file is gone.
    writeBytes(journalName, stale);
    RecordFile created(recordSize);
    created.bind(u"t.kln");
    EXPECT_EQ(created.createNew(), RecordFile::CreateResult::Created);
    EXPECT_EQ(entries(), std::set<std::string> { target });
    created.close();
    fs::remove(target);

    // A creation that does not happen keeps the journal of the file that
    // stays: the next open finishes it.
    writeBytes(target, abc);
    writeBytes(journalName, journalOf(rs, record('n'), abc));
    RecordFile taken(recordSize);
    taken.bind(u"t.kln");
    // The existing file may still need its journal, so createNew may drop one only when it has
    // really made the file.
    EXPECT_EQ(taken.createNew(), RecordFile::CreateResult::AlreadyExists);
    EXPECT_EQ(readBytes(journalName), journalOf(rs, record('n'), abc));
    taken.openOrCreate();
    EXPECT_EQ(readBytes(target), record('a') + record('n') + record('c'));
    EXPECT_EQ(entries(), std::set<std::string> { target });
    taken.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);

    fs::remove(target);
    // A directory under the file's name makes the creation fail, which is reported apart from a
    // file that already exists.
    fs::create_directory(target);
    writeBytes(journalName, stale);
    RecordFile failed(recordSize);
    failed.bind(u"t.kln");
    EXPECT_EQ(failed.createNew(), RecordFile::CreateResult::Failed);
    EXPECT_FALSE(failed.isOpen());
    // Only that there is a number is checked, since systems differ in the one they give here.
    EXPECT_NE(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes(journalName), stale);
}

} // namespace

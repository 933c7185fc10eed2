// SPDX-License-Identifier: GPL-3.0-or-later
// What only the Windows file API shows: record files shared with other
// programs and the system's numbers when they are not, journals that cannot
// be deleted, '\' in names, the executable's folder.
#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"
#include "tests/runtime/journal_bytes.h"
#include "tests/runtime/temp_folder.h"
#include "tests/runtime/windows_handle.h"
#include "tests/wine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace rt = belvora::runtime;
using belvora::runtime::IoStatus;
using belvora::runtime::RecordFile;
using belvora_test::OtherHandle;
using belvora_test::readBytes;
using belvora_test::writeBytes;

namespace {

constexpr std::size_t recordSize = 6;

std::string record(char fill)
{
    return std::string(recordSize, fill);
}

class WindowsFilesTest : public ::testing::Test {
protected:
    void SetUp() override { IoStatus::checkpoint(); }
    void TearDown() override { IoStatus::checkpoint(); }

    // The temporary folder by its Windows name, with '\' and without a
    // trailing separator.
    std::u16string folder() const { return folder_.path().u16string(); }

    belvora_test::TempFolder folder_;
};

TEST_F(WindowsFilesTest, AnOpenRecordFileIsSharedForReadingAndWriting)
{
    RecordFile file(recordSize);
    file.bind(u"shared.dat");
    file.createNew();
    file.write(record('a').data());
    ASSERT_EQ(IoStatus::checkpoint(), 0);

    OtherHandle other("shared.dat", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.isOpen()) << "error " << other.error();
    EXPECT_EQ(other.readAt(0, recordSize), record('a')) << "our write reached the file at once";

    other.writeAt(static_cast<long long>(recordSize), record('b'));
    EXPECT_EQ(file.recordCount(), 2);
    std::string buffer = record('x');
    file.seek(1);
    file.read(buffer.data());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(buffer, record('b')) << "the other program's write is seen";

    // A second record file on the same name opens beside the first.
    RecordFile second(recordSize);
    second.bind(u"shared.dat");
    second.openOrCreate();
    EXPECT_TRUE(second.isOpen());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    second.close();
    file.close();
    other.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("shared.dat"), record('a') + record('b'));
}

TEST_F(WindowsFilesTest, AnOpenRecordFileRefusesOpensThatDoNotShareItsAccess)
{
    writeBytes("held.dat", record('h'));
    RecordFile file(recordSize);
    file.bind(u"held.dat");
    file.openOrCreate();
    ASSERT_TRUE(file.isOpen());

    // The record file reads and writes, so another open must let it do both.
    struct Case {
        const char* what;
        DWORD access;
        DWORD share;
        DWORD error;
    };
    const Case cases[] = {
        { "no sharing", GENERIC_READ, 0, ERROR_SHARING_VIOLATION },
        { "readers only", GENERIC_READ, FILE_SHARE_READ, ERROR_SHARING_VIOLATION },
        { "writers only", GENERIC_WRITE, FILE_SHARE_WRITE, ERROR_SHARING_VIOLATION },
        { "readers and writers", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtherHandle other("held.dat", c.share, c.access);
        EXPECT_EQ(other.isOpen(), c.error == 0);
        EXPECT_EQ(other.error(), c.error);
    }
    EXPECT_EQ(IoStatus::checkpoint(), 0);
}

TEST_F(WindowsFilesTest, AFileHeldWithoutSharingFailsTheOpenWithTheSystemsNumber)
{
    const std::string content = record('k') + record('l');
    // What the other program shares: anything short of reading and writing
    // keeps us out.
    struct Holder {
        const char* what;
        DWORD share;
    };
    const Holder holders[] = {
        { "nothing", 0 },
        { "reading", FILE_SHARE_READ },
        { "writing", FILE_SHARE_WRITE },
    };
    writeBytes("held.dat", content);
    for (const Holder& h : holders) {
        SCOPED_TRACE(std::string("the other program shares ") + h.what);
        OtherHandle holder("held.dat", h.share);
        ASSERT_TRUE(holder.isOpen()) << "error " << holder.error();
        RecordFile opened(recordSize);
        opened.bind(u"held.dat");
        opened.openOrCreate();
        EXPECT_FALSE(opened.isOpen());
        EXPECT_EQ(IoStatus::peek(), static_cast<int>(ERROR_SHARING_VIOLATION));
        // The positioning after it replaces the system's number.
        opened.seek(0);
        EXPECT_EQ(IoStatus::checkpoint(), IoStatus::NotOpen);
        // The name is taken, whoever holds the file.
        RecordFile created(recordSize);
        created.bind(u"held.dat");
        EXPECT_EQ(created.createNew(), RecordFile::CreateResult::AlreadyExists);
        EXPECT_EQ(IoStatus::checkpoint(), 0);
    }
    EXPECT_EQ(readBytes("held.dat"), content) << "nothing was emptied";
}

TEST_F(WindowsFilesTest, AFileHeldForAMomentIsWaitedFor)
{
    // Another program (a virus scanner, a sync client) holds the file
    // without sharing, and lets it go after a while.
    const std::string content = record('k') + record('l');
    struct Case {
        const char* what;
        DWORD holdMs;
        bool opens;
    };
    const Case cases[] = {
        { "a hold shorter than the retries", 300, true },
        { "a hold longer than the retries", 3000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("held.dat", content);
        OtherHandle holder("held.dat", 0);
        ASSERT_TRUE(holder.isOpen()) << "error " << holder.error();
        std::thread release([&] {
            ::Sleep(c.holdMs);
            holder.close();
        });
        RecordFile file(recordSize);
        file.bind(u"held.dat");
        file.openOrCreate();
        if (c.opens) {
            EXPECT_EQ(IoStatus::checkpoint(), 0);
            std::string buffer = record('?');
            file.read(buffer.data());
            EXPECT_EQ(buffer, record('k'));
            file.write(record('w').data());
            EXPECT_EQ(IoStatus::checkpoint(), 0);
        } else {
            EXPECT_FALSE(file.isOpen());
            EXPECT_EQ(IoStatus::checkpoint(), static_cast<int>(ERROR_SHARING_VIOLATION));
        }
        release.join();
        file.close();
        IoStatus::checkpoint();
        EXPECT_EQ(readBytes("held.dat"), c.opens ? record('k') + record('w') : content);
    }
}

TEST_F(WindowsFilesTest, AJournalNameHeldPastTheRetriesFailsTheWrite)
{
    // Held without sharing for longer than any retry: an older journal may
    // wait under the name, so the write fails with the hold's number, takes
    // no other name, and what is held is neither read, written nor removed.
    const std::string abc = record('a') + record('b') + record('c');
    const std::string held = belvora_test::journalOf(recordSize, record('n'), abc);
    writeBytes("t.kln", abc);
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    ASSERT_EQ(IoStatus::checkpoint(), 0);
    // Left by a copy killed after this one opened the file.
    writeBytes("t.kln.jrn", held);
    {
        OtherHandle holder("t.kln.jrn", 0);
        ASSERT_TRUE(holder.isOpen()) << "error " << holder.error();
        file.seek(2);
        file.write(record('w').data());
        EXPECT_EQ(IoStatus::checkpoint(), static_cast<int>(ERROR_SHARING_VIOLATION));
        file.close();
    }
    EXPECT_EQ(readBytes("t.kln"), abc);
    EXPECT_EQ(readBytes("t.kln.jrn"), held);
    EXPECT_FALSE(std::filesystem::exists("t.kln.jrn1"));
    // Let go of, it is finished at the next open.
    file.openOrCreate();
    file.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("t.kln"), record('a') + record('n') + record('c'));
    EXPECT_FALSE(std::filesystem::exists("t.kln.jrn"));
}

TEST_F(WindowsFilesTest, WritingIntoARegionAnotherHandleLockedGivesTheSystemsNumber)
{
    if (belvora_test::runsUnderWine())
        GTEST_SKIP() << "Wine does not enforce byte-range locks on reads and writes";
    writeBytes("locked.dat", record('a') + record('b'));
    RecordFile file(recordSize);
    file.bind(u"locked.dat");
    file.openOrCreate();
    ASSERT_TRUE(file.isOpen());

    OtherHandle other("locked.dat", FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.isOpen());
    OVERLAPPED second {};
    second.Offset = static_cast<DWORD>(recordSize);
    ASSERT_TRUE(::LockFileEx(other.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
        static_cast<DWORD>(recordSize), 0, &second));

    file.seek(1);
    file.write(record('w').data());
    EXPECT_EQ(IoStatus::checkpoint(), static_cast<int>(ERROR_LOCK_VIOLATION));
    EXPECT_EQ(file.position(), 1);
    // The record before the lock is free.
    file.seek(0);
    file.write(record('w').data());
    EXPECT_EQ(IoStatus::checkpoint(), 0);

    ASSERT_TRUE(::UnlockFileEx(other.get(), 0, static_cast<DWORD>(recordSize), 0, &second));
    other.close();
    file.close();
    EXPECT_EQ(readBytes("locked.dat"), record('w') + record('b'));
}

// A journal that could not be deleted after its record is written again is
// never read: a later write of the file could not replace it either, and it
// would bring the older record back at the open after that.
TEST_F(WindowsFilesTest, AJournalThatCannotBeDeletedIsLeftAlone)
{
    const std::string abc = record('a') + record('b') + record('c');
    const std::string journal = belvora_test::journalOf(recordSize, record('n'), abc);

    // Held by another program that does not share its deletion, past the
    // retries: the open says so, the file stays open and untouched.
    writeBytes("t.kln", abc);
    writeBytes("t.kln.jrn", journal);
    {
        OtherHandle holder("t.kln.jrn", FILE_SHARE_READ, GENERIC_READ);
        ASSERT_TRUE(holder.isOpen()) << "error " << holder.error();
        RecordFile file(recordSize);
        file.bind(u"t.kln");
        file.openOrCreate();
        EXPECT_TRUE(file.isOpen());
        EXPECT_EQ(IoStatus::checkpoint(), static_cast<int>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(readBytes("t.kln"), abc);
    }
    EXPECT_EQ(readBytes("t.kln.jrn"), journal);
    // Let go of, it is finished at the next open.
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    file.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("t.kln"), record('a') + record('n') + record('c'));
    EXPECT_FALSE(std::filesystem::exists("t.kln.jrn"));

    // Read-only: not read, and it may be older than any save, so the open
    // says so and a write fails with the number, nothing written. Once the
    // attribute is cleared, the next open finishes it.
    writeBytes("t.kln", abc);
    writeBytes("t.kln.jrn", journal);
    ASSERT_TRUE(::SetFileAttributesW(L"t.kln.jrn", FILE_ATTRIBUTE_READONLY));
    RecordFile written(recordSize);
    written.bind(u"t.kln");
    written.openOrCreate();
    EXPECT_EQ(IoStatus::checkpoint(), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readBytes("t.kln"), abc);
    written.seek(1);
    written.write(record('w').data());
    written.close();
    EXPECT_EQ(IoStatus::checkpoint(), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readBytes("t.kln"), abc);
    EXPECT_EQ(readBytes("t.kln.jrn"), journal);
    ASSERT_TRUE(::SetFileAttributesW(L"t.kln.jrn", FILE_ATTRIBUTE_NORMAL));
    RecordFile reopened(recordSize);
    reopened.bind(u"t.kln");
    reopened.openOrCreate();
    reopened.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("t.kln"), record('a') + record('n') + record('c'));
    EXPECT_FALSE(std::filesystem::exists("t.kln.jrn"));
}

TEST_F(WindowsFilesTest, AWriteWaitsWhileAnotherProgramHoldsTheJournalsNameForAMoment)
{
    writeBytes("t.kln", record('a') + record('b'));
    RecordFile file(recordSize);
    file.bind(u"t.kln");
    file.openOrCreate();
    ASSERT_EQ(IoStatus::checkpoint(), 0);
    writeBytes("t.kln.jrn", "someone else's");
    {
        OtherHandle holder("t.kln.jrn", 0, GENERIC_READ | GENERIC_WRITE);
        ASSERT_TRUE(holder.isOpen()) << "error " << holder.error();
        std::thread release([&] {
            ::Sleep(300);
            holder.close();
        });
        file.seek(1);
        file.write(record('w').data());
        release.join();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes("t.kln"), record('a') + record('w'));
    }
    // Not a journal of this file: the write dropped it before its own.
    EXPECT_FALSE(std::filesystem::exists("t.kln.jrn"));
    file.close();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
}

TEST_F(WindowsFilesTest, NamesWithBackslashes)
{
    ASSERT_TRUE(rt::createDirectory(u"sub"));
    ASSERT_TRUE(rt::createDirectory(u"sub\\deeper"));
    EXPECT_TRUE(std::filesystem::is_directory("sub/deeper"));
    EXPECT_FALSE(rt::createDirectory(u"missing\\child"));
    EXPECT_FALSE(std::filesystem::exists("missing"));

    // Record files under relative and absolute names.
    const std::u16string names[] = { u"sub\\p1.kln", u"sub\\deeper\\p2.kln", folder() + u"\\sub\\p3.kln",
        u".\\sub\\..\\sub\\p4.kln" };
    for (const std::u16string& name : names) {
        SCOPED_TRACE(rt::toUtf8(name));
        RecordFile file(recordSize);
        file.bind(name);
        file.createNew();
        file.seek(1);
        file.write(record('r').data());
        file.close();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(std::filesystem::path(name)), std::string(recordSize, '\0') + record('r'));

        // The journal lies beside the file, under the same kind of name.
        const std::filesystem::path journal(name + u".jrn");
        EXPECT_FALSE(std::filesystem::exists(journal));
        writeBytes(journal, belvora_test::journalOf(0, record('j'), std::string(recordSize, '\0') + record('r')));
        RecordFile again(recordSize);
        again.bind(name);
        again.openOrCreate();
        EXPECT_EQ(again.recordCount(), 2);
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        EXPECT_EQ(readBytes(std::filesystem::path(name)), record('j') + record('r'));
        EXPECT_FALSE(std::filesystem::exists(journal));
    }

    struct Case {
        std::u16string name;
        bool file;
        bool directory;
    };
    const Case cases[] = {
        { u"sub", false, true },
        { u"sub\\", false, true },
        { u"sub\\deeper", false, true },
        { u"sub\\p1.kln", true, false },
        { u"sub\\deeper\\p2.kln", true, false },
        { u"sub\\deeper\\..\\p1.kln", true, false },
        { folder() + u"\\sub\\p3.kln", true, false },
        { folder() + u"\\sub", false, true },
        { u"sub\\missing", false, false },
        { u"missing\\p1.kln", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::toUtf8(c.name));
        EXPECT_EQ(rt::fileExists(c.name), c.file);
        EXPECT_EQ(rt::directoryExists(c.name), c.directory);
    }
}

TEST_F(WindowsFilesTest, SetCurrentDirectoryWithBackslashes)
{
    std::filesystem::create_directories("sub/deeper");
    writeBytes("sub/deeper/inside.txt", "x");

    ASSERT_TRUE(rt::setCurrentDirectory(u"sub\\deeper"));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder_.path() / "sub" / "deeper"));
    EXPECT_TRUE(rt::fileExists(u"inside.txt"));

    ASSERT_TRUE(rt::setCurrentDirectory(u"..\\..\\"));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder_.path()));

    // An absolute name with a trailing separator, as the data folder has.
    ASSERT_TRUE(rt::setCurrentDirectory(folder() + u"\\sub\\"));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder_.path() / "sub"));

    EXPECT_FALSE(rt::setCurrentDirectory(u"missing\\"));
    EXPECT_FALSE(rt::setCurrentDirectory(u"deeper\\inside.txt"));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder_.path() / "sub"));
}

TEST_F(WindowsFilesTest, ExecutableFolderIsTheRunningExecutablesFolder)
{
    // The system's own name for the running executable, asked another way.
    std::wstring image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    ASSERT_TRUE(::QueryFullProcessImageNameW(::GetCurrentProcess(), 0, image.data(), &length));
    image.resize(length);
    const std::filesystem::path executable(image);

    const std::u16string folder = rt::executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), u'\\');
    EXPECT_TRUE(std::filesystem::path(folder).is_absolute()) << rt::toUtf8(folder);
    EXPECT_TRUE(rt::directoryExists(folder));
    // MinGW's equivalent() says false for a folder name that ends in '\'.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(folder).parent_path(), executable.parent_path()))
        << rt::toUtf8(folder) << " / " << executable.string();
    EXPECT_TRUE(rt::fileExists(folder + rt::fromUtf8(BELVORA_TEST_EXE_NAME)));
    EXPECT_TRUE(rt::fileExists(folder + executable.filename().u16string()));
}

TEST_F(WindowsFilesTest, CreatingTheDataFolderWithItsTrailingSeparator)
{
    // The data folder is the executable's folder followed by "baza\"; a file
    // of that name in the way makes the creation fail.
    const std::u16string baza = folder() + u"\\baza\\";
    writeBytes("baza", "not a folder");
    EXPECT_FALSE(rt::createDirectory(baza));
    EXPECT_FALSE(rt::createDirectory(u"baza\\"));
    EXPECT_FALSE(rt::directoryExists(baza));
    EXPECT_EQ(readBytes("baza"), "not a folder");

    std::filesystem::remove("baza");
    EXPECT_TRUE(rt::createDirectory(baza));
    EXPECT_TRUE(rt::directoryExists(baza));
    EXPECT_TRUE(std::filesystem::is_directory("baza"));
    // One that exists already is not created again.
    EXPECT_FALSE(rt::createDirectory(u"baza\\"));
    EXPECT_TRUE(rt::setCurrentDirectory(baza));
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder_.path() / "baza"));
}

} // namespace

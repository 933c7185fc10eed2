// SPDX-License-Identifier: GPL-3.0-or-later
// What the record file does to the bytes on disk.
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/step_faults.h"
#include "tests/runtime/system_errors.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using belvora::runtime::IoStatus;
using belvora::runtime::RecordFile;
using belvora_test::readBytes;
using belvora_test::writeBytes;

namespace {

// These tests drive a record file with six-byte records and then compare the bytes on disk, its
// position, its record count and the pending status number with what the calls should have left.
// Starting content is written, and results are read back, with plain streams, so the record file
// is not checked against itself. Each record is one repeated letter, which makes a misplaced or
// lost record show up in the comparison.
constexpr std::size_t recordSize = 6;

std::string record(char fill)
{
    return std::string(recordSize, fill);
}

// The status is reached through static calls and belongs to no file object, so it is taken before
// and after each test to keep one test's number out of the next.
class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override { IoStatus::checkpoint(); }
    void TearDown() override { IoStatus::checkpoint(); }

    // As a member, the folder is current before the test body runs and goes only after the body's
    // own record files are destroyed, so relative names stay inside it.
    belvora_test::TempFolder folder_;
};

TEST_F(RecordFileTest, WritePastTheEndLeavesAZeroGap)
{
    writeBytes("gap.dat", record('a'));
    RecordFile file(recordSize);
    file.bind(u"gap.dat");
    file.openOrCreate();
    // Positions count records from 0, so 3 means byte 18. The write fills bytes 18 to 23, and
    // records 1 and 2 come into being as twelve zero bytes.
    file.seek(3);
    file.write(record('d').data());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(file.position(), 4);
    EXPECT_EQ(file.recordCount(), 4);
    EXPECT_EQ(readBytes("gap.dat"), record('a') + std::string(2 * recordSize, '\0') + record('d'));

    // Filled with another letter first, so the zeros can only come from the read.
    std::string buffer = record('x');
    file.seek(2);
    file.read(buffer.data());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(buffer, std::string(recordSize, '\0'));
}

TEST_F(RecordFileTest, TruncateCutsAndLengthensWithZeros)
{
    writeBytes("cut.dat", record('a') + record('b') + record('c') + record('d'));
    RecordFile file(recordSize);
    file.bind(u"cut.dat");
    file.openOrCreate();

    // The cut falls at the current position: 2 * 6 = 12 of the 24 bytes stay.
    file.seek(2);
    file.truncate();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("cut.dat"), record('a') + record('b'));

    // Now position 4 lies past the 12 bytes left, so the same call lengthens the file to 24. The
    // old third and fourth records must not reappear.
    file.seek(4);
    file.truncate();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("cut.dat"), record('a') + record('b') + std::string(2 * recordSize, '\0'));

    file.seek(0);
    file.truncate();
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("cut.dat"), "");
    EXPECT_EQ(file.recordCount(), 0);
}

TEST_F(RecordFileTest, RecordCountIgnoresAPartialLastRecord)
{
    // 6 + 6 + 2 = 14 bytes hold two whole records; the two bytes over are neither counted nor
    // reported as an error.
    writeBytes("count.dat", record('a') + record('b') + "xy");
    RecordFile file(recordSize);
    file.bind(u"count.dat");
    file.openOrCreate();
    EXPECT_EQ(file.recordCount(), 2);
    EXPECT_EQ(IoStatus::checkpoint(), 0);
}

TEST_F(RecordFileTest, OpeningKeepsTheContent)
{
    const std::string content = record('a') + record('b');
    writeBytes("open.dat", content);
    RecordFile file(recordSize);
    file.bind(u"open.dat");
    file.openOrCreate();
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.position(), 0);
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("open.dat"), content);
}

TEST_F(RecordFileTest, OpenOrCreateAndCreateNewMakeAMissingFileEmpty)
{
    RecordFile created(recordSize);
    created.bind(u"new1.dat");
    created.openOrCreate();
    EXPECT_TRUE(created.isOpen());

    RecordFile createdNew(recordSize);
    createdNew.bind(u"new2.dat");
    EXPECT_EQ(createdNew.createNew(), RecordFile::CreateResult::Created);
    EXPECT_TRUE(createdNew.isOpen());

    EXPECT_EQ(IoStatus::checkpoint(), 0);
    for (const char* name : { "new1.dat", "new2.dat" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(name));
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
    }
}

TEST_F(RecordFileTest, CreateNewLeavesAnExistingFileAlone)
{
    const std::string content = record('k') + "tail";
    writeBytes("taken.dat", content);
    RecordFile file(recordSize);
    file.bind(u"taken.dat");
    // A regular file already there is an ordinary answer, not a failure: the status stays 0 and
    // the file is not opened.
    EXPECT_EQ(file.createNew(), RecordFile::CreateResult::AlreadyExists);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(readBytes("taken.dat"), content);
}

TEST_F(RecordFileTest, CreateNewFailsWhenSomethingElseHasTheName)
{
    std::filesystem::create_directory("folder.dat");
    std::vector<std::u16string> names = { u"folder.dat" };
#ifndef _WIN32
    // The link's target does not exist, so a check that follows links would find the name free,
    // and creating through it would make nowhere.dat.
    std::filesystem::create_symlink("nowhere.dat", "dangling.dat");
    names.push_back(u"dangling.dat");
#endif
    for (const std::u16string& name : names) {
        SCOPED_TRACE(std::filesystem::path(name).string());
        RecordFile file(recordSize);
        file.bind(name);
        EXPECT_EQ(file.createNew(), RecordFile::CreateResult::Failed);
        EXPECT_FALSE(file.isOpen());
        EXPECT_NE(IoStatus::checkpoint(), 0);
    }
    EXPECT_TRUE(std::filesystem::is_directory("folder.dat"));
    EXPECT_FALSE(std::filesystem::exists("nowhere.dat"));
}

TEST_F(RecordFileTest, ADirectoryInTheFilesPlaceMakesTheOpenFail)
{
    std::filesystem::create_directory("folder.dat");
    RecordFile file(recordSize);
    file.bind(u"folder.dat");
    file.openOrCreate();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(IoStatus::peek(), belvora_test::system_error::isDirectory);
    // The failed open left its number pending, as peek showed. Seeking on the closed file fails
    // too, and that later number is the one checkpoint returns.
    file.seek(0);
    EXPECT_EQ(IoStatus::checkpoint(), IoStatus::NotOpen);
    EXPECT_TRUE(std::filesystem::is_directory("folder.dat"));
}

TEST_F(RecordFileTest, ReopeningMovesToTheStart)
{
    writeBytes("again.dat", record('a') + record('b'));
    RecordFile file(recordSize);
    file.bind(u"again.dat");
    file.openOrCreate();
    // Position 2 is the end of this file, so a reopen that kept it would leave nothing to read.
    file.seek(2);
    file.openOrCreate();
    EXPECT_EQ(file.position(), 0);
    std::string buffer = record('x');
    file.read(buffer.data());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(buffer, record('a'));
}

} // namespace

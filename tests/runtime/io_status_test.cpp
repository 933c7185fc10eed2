// SPDX-License-Identifier: GPL-3.0-or-later
// How file steps reach the one I/O status of the process.
#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/step_faults.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/system_errors.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using belvora::runtime::FileStep;
using belvora::runtime::IoStatus;
using belvora::runtime::RecordFile;
using belvora::runtime::StepFaults;
using belvora_test::readBytes;
using belvora_test::writeBytes;

namespace {

// Puts record files through failing steps and checks which number the process-wide status holds
// afterwards. Reading it with peek leaves it alone, while checkpoint returns it and sets it back
// to 0, so the tests call checkpoint after their preparations and again after the step they
// examine. Some failures are real, such as a missing folder or a partial record, and others are
// ordered through StepFaults, which fails a chosen step with a chosen number. Files consist of
// 8-byte records, small enough to compare whole contents.
constexpr std::size_t recordSize = 8;

class IoStatusTest : public ::testing::Test {
protected:
    // Declared before the folder, so it is destroyed after it and the last reset comes when the
    // temporary folder is already gone.
    belvora_test::CleanIoState clean_;

    // A file of `records` records of `fill` bytes, plus `extra` bytes of a
    // partial last record.
    static void makeFile(const std::u16string& name, int records, char fill = 'r', std::size_t extra = 0)
    {
        // One record with 4 extra bytes gives 1 * 8 + 4 = 12 bytes.
        writeBytes(
            std::filesystem::path(name), std::string(static_cast<std::size_t>(records) * recordSize + extra, fill));
    }

    belvora_test::TempFolder folder_;
};

TEST_F(IoStatusTest, FailedOpenReachesTheCheckpointAsNotOpen)
{
    RecordFile file(recordSize);
    file.bind(u"missing/file.dat");
    file.openOrCreate();
    EXPECT_FALSE(file.isOpen());
    // These checks use peek because the number must still be there for the next one.
    EXPECT_NE(IoStatus::peek(), 0) << "the operating system's error";
    EXPECT_NE(IoStatus::peek(), IoStatus::NotOpen);
    EXPECT_EQ(IoStatus::peek(), belvora_test::system_error::folderNotFound);

    // The positioning on the unopened file replaces the operating system's
    // number, so the operation sees 103.
    file.seek(0);
    EXPECT_EQ(IoStatus::checkpoint(), IoStatus::NotOpen);
    // The first checkpoint cleared the status, so a second one finds nothing.
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    // A failed open must not create the missing folder.
    EXPECT_FALSE(belvora::runtime::directoryExists(u"missing"));
}

TEST_F(IoStatusTest, OneStatusForAllFilesLaterFailureWins)
{
    // 12 bytes, so record 1 has only 4 of its 8 bytes.
    makeFile(u"partial.dat", 1, 'p', recordSize / 2);
    makeFile(u"good.dat", 2);
    RecordFile partial(recordSize);
    partial.bind(u"partial.dat");
    partial.openOrCreate();
    RecordFile good(recordSize);
    good.bind(u"good.dat");
    good.openOrCreate();
    RecordFile closed(recordSize);
    closed.bind(u"closed.dat");
    // Opening a file with a partial last record is no failure, and neither is binding a name
    // without opening it.
    ASSERT_EQ(IoStatus::checkpoint(), 0);

    char buffer[recordSize] = {};
    // The seek puts the file at the partial record, so the read gets 4 bytes where it needs 8. It
    // also makes the step repeatable, as both cases run it.
    const std::function<void()> shortRead = [&] {
        partial.seek(1);
        partial.read(buffer);
    };
    const std::function<void()> notOpen = [&] { closed.read(buffer); };

    struct Case {
        const char* what;
        std::vector<std::function<void()>> failures;
        int expected;
    };
    // The same two failures in both orders. A status that kept the first number, or ranked them,
    // would fail one of the rows.
    const Case cases[] = {
        { "short read, then a step on a closed file", { shortRead, notOpen }, IoStatus::NotOpen },
        { "step on a closed file, then a short read", { notOpen, shortRead }, IoStatus::ShortRead },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& fail : c.failures)
            fail();
        // Successful steps on another file neither clear nor change it.
        good.seek(0);
        // The read moves from record 0 to 1 and the write from 1 to 2, which the position check
        // confirms.
        good.read(buffer);
        good.write(buffer);
        EXPECT_EQ(good.position(), 2);
        EXPECT_EQ(IoStatus::peek(), c.expected);
        EXPECT_EQ(IoStatus::checkpoint(), c.expected);
        EXPECT_EQ(IoStatus::checkpoint(), 0);
    }
}

TEST_F(IoStatusTest, ShortReadOfAPartialLastRecord)
{
    makeFile(u"half.dat", 1, 'h', recordSize / 2);
    RecordFile file(recordSize);
    file.bind(u"half.dat");
    file.openOrCreate();
    // Only whole records count: 12 / 8 = 1.
    EXPECT_EQ(file.recordCount(), 1);

    char buffer[recordSize] = {};
    file.read(buffer);
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    // The buffer has no terminating zero, so its length is given.
    EXPECT_EQ(std::string(buffer, recordSize), std::string(recordSize, 'h'));
    EXPECT_EQ(file.position(), 1);

    // Starts at byte 8, where only 4 bytes are left.
    file.read(buffer);
    EXPECT_EQ(IoStatus::checkpoint(), IoStatus::ShortRead);
    EXPECT_EQ(file.position(), 1) << "a failed read does not move past the record";
}

#ifndef _WIN32
TEST_F(IoStatusTest, WriteToAFullDeviceGivesTheSystemError)
{
    RecordFile file(recordSize);
    // This device can be opened, but writing to it fails for lack of space, so the error comes
    // from the write itself.
    file.bind(u"/dev/full");
    file.openOrCreate();
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(IoStatus::checkpoint(), 0);

    const char buffer[recordSize] = { 'x' };
    file.write(buffer);
    EXPECT_EQ(IoStatus::checkpoint(), ENOSPC);
    // A failed write does not move the position.
    EXPECT_EQ(file.position(), 0);
}
#endif

TEST_F(IoStatusTest, StepsOnAClosedFileGiveNotOpen)
{
    // Both files are bound to a name that exists, so the failures below come from the file not
    // being open and not from a missing one.
    makeFile(u"once.dat", 2);
    RecordFile neverOpened(recordSize);
    neverOpened.bind(u"once.dat");
    RecordFile closedAgain(recordSize);
    closedAgain.bind(u"once.dat");
    closedAgain.openOrCreate();
    closedAgain.close();
    ASSERT_EQ(IoStatus::checkpoint(), 0);

    char buffer[recordSize] = { 'w' };
    struct Step {
        const char* what;
        std::function<void(RecordFile&)> run;
    };
    // Closing a file that is not open counts as a failure too, and recordCount returns 0 besides
    // setting the status.
    const Step steps[] = {
        { "seek", [](RecordFile& f) { f.seek(1); } },
        { "read", [&](RecordFile& f) { f.read(buffer); } },
        { "write", [&](RecordFile& f) { f.write(buffer); } },
        { "truncate", [](RecordFile& f) { f.truncate(); } },
        { "close", [](RecordFile& f) { f.close(); } },
        { "recordCount", [](RecordFile& f) { EXPECT_EQ(f.recordCount(), 0); } },
    };
    for (RecordFile* file : { &neverOpened, &closedAgain }) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.run(*file);
            // Clears the status as well, so each step has to set the number itself.
            EXPECT_EQ(IoStatus::checkpoint(), IoStatus::NotOpen);
        }
    }
    // The buffer starts with "w", so a write that got through would show here.
    EXPECT_EQ(readBytes("once.dat"), std::string(2 * recordSize, 'r'));
}

TEST_F(IoStatusTest, WriteAfterAFailedSeekStoresNothingAndKeepsTheSeeksNumber)
{
    makeFile(u"kept.dat", 2, 'k');
    RecordFile file(recordSize);
    file.bind(u"kept.dat");
    file.openOrCreate();
    ASSERT_TRUE(file.isOpen());

    // The first positioning from here on fails with 42, a number easy to recognise in the checks
    // below.
    StepFaults::arm(FileStep::Position, 1, 42);
    file.seek(1);
    // Nothing is armed any more when the writes run, so their 42 must have been kept from the
    // failed seek.
    StepFaults::disarm();
    EXPECT_EQ(IoStatus::checkpoint(), 42);

    const char buffer[recordSize] = { 'n', 'e', 'w' };
    file.write(buffer);
    // The checkpoint before had set the status back to 0, so the write has reported the number
    // again.
    EXPECT_EQ(IoStatus::checkpoint(), 42);
    file.write(buffer);
    EXPECT_EQ(IoStatus::checkpoint(), 42) << "every write until the next good positioning";
    // The file is still open, so this sees what the writes have already put on disk.
    EXPECT_EQ(readBytes("kept.dat"), std::string(2 * recordSize, 'k'));

    // A positioning that works clears it.
    file.seek(1);
    file.write(buffer);
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    // Record 0 is untouched and record 1 holds "new" followed by five zero bytes. The explicit
    // length keeps those zeros in the comparison.
    EXPECT_EQ(readBytes("kept.dat"), std::string(recordSize, 'k') + std::string(buffer, recordSize));
}

TEST_F(IoStatusTest, ArmedFaultFailsOnlyTheNthStepOfItsKind)
{
    RecordFile file(recordSize);
    file.bind(u"faults.dat");
    file.createNew();
    ASSERT_TRUE(file.isOpen());

    // The second write from here on fails with 5.
    StepFaults::arm(FileStep::Write, 2, 5);
    const std::string records[] = { std::string(recordSize, 'a'), std::string(recordSize, 'b'),
        std::string(recordSize, 'c') };
    // The third write works without a new seek, unlike a write after a failed positioning.
    const int expected[] = { 0, 5, 0 };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        file.write(records[i].data());
        EXPECT_EQ(IoStatus::checkpoint(), expected[i]);
    }
    // Counting goes on after the fault has struck, so the third write is included.
    EXPECT_EQ(StepFaults::seen(), 3);
    // Steps of another kind are neither failed nor counted.
    file.seek(0);
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    EXPECT_EQ(StepFaults::seen(), 3);

    // The failed write stored nothing and did not move the position.
    EXPECT_EQ(readBytes("faults.dat"), records[0] + records[2]);
}

} // namespace

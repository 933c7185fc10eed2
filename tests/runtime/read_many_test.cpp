// SPDX-License-Identifier: GPL-3.0-or-later
// Reading many records at once must behave exactly as the same number of
// single reads: the same records, the same position, the same status number
// and the same count of read steps for the fault seam.
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/step_faults.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#ifdef __linux__
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#endif

using belvora::runtime::FileStep;
using belvora::runtime::IoStatus;
using belvora::runtime::RecordFile;
using belvora::runtime::StepFaults;
using belvora_test::writeBytes;

namespace {

// Large enough that the read-ahead block holds only two records, so that a
// batch can start inside the block and go on past it.
constexpr std::size_t recordSize = 100'000;

struct Case {
    const char* name;
    int records; // whole records in the file
    std::size_t tail; // bytes of a partial last record
    int before; // single reads before the batch
    std::size_t count; // records asked for
    int faultNth; // the nth read step from the batch on fails with 77; 0: none
    bool open;
    std::size_t expectRead;
    int expectStatus;
};

const Case cases[] = {
    { "AllStraightFromTheFile", 5, 0, 0, 5, 0, true, 5, 0 },
    { "FromTheBlockThenStraight", 5, 0, 1, 4, 0, true, 4, 0 },
    { "WhollyInsideTheBlock", 5, 0, 2, 1, 0, true, 1, 0 },
    { "StopsAtAPartialLastRecord", 3, 10, 0, 5, 0, true, 3, IoStatus::ShortRead },
    { "StopsAtTheEnd", 3, 0, 1, 4, 0, true, 2, IoStatus::ShortRead },
    { "FaultOnAStraightRecordKeepsThoseBefore", 5, 0, 0, 5, 3, true, 2, 77 },
    { "FaultOnABlockRecord", 5, 0, 1, 4, 1, true, 0, 77 },
    { "FaultOnTheRecordAfterTheEnd", 3, 0, 0, 5, 4, true, 3, 77 },
    { "FileNotOpen", 3, 0, 0, 2, 0, false, 0, IoStatus::NotOpen },
};

struct Outcome {
    std::string bytes; // the records read, in order
    std::int64_t position = -1;
    int status = -1;
    int steps = -1;
};

std::string fileBytes(const Case& c)
{
    std::string bytes;
    for (int i = 0; i < c.records; ++i)
        bytes += std::string(recordSize, static_cast<char>('a' + i));
    return bytes + std::string(c.tail, 'z');
}

// Runs the case with `batch` reading the records, after the same setup.
template <class Batch> Outcome run(const Case& c, Batch batch)
{
    RecordFile file(recordSize);
    file.bind(u"many.dat");
    if (c.open)
        file.openOrCreate();
    std::string buffer(recordSize, '\0');
    for (int i = 0; i < c.before; ++i)
        file.read(buffer.data());
    EXPECT_EQ(IoStatus::checkpoint(), 0);
    if (c.faultNth > 0)
        StepFaults::arm(FileStep::Read, c.faultNth, 77);
    else
        StepFaults::arm(FileStep::Read, 1'000, 77); // counts the steps only
    std::string records(c.count * recordSize, '#');
    const std::size_t read = batch(file, records.data());
    Outcome out;
    out.steps = StepFaults::seen();
    StepFaults::disarm();
    out.bytes = records.substr(0, read * recordSize);
    out.position = file.position();
    out.status = IoStatus::checkpoint();
    return out;
}

class ReadMany : public ::testing::TestWithParam<Case> {
protected:
    belvora_test::CleanIoState clean_;
    belvora_test::TempFolder folder_;
};

TEST_P(ReadMany, ActsAsThatManySingleReads)
{
    const Case& c = GetParam();
    writeBytes("many.dat", fileBytes(c));

    const Outcome single = run(c, [&](RecordFile& file, char* out) {
        std::size_t done = 0;
        while (done < c.count) {
            const std::int64_t before = file.position();
            file.read(out + done * recordSize);
            if (file.position() == before)
                break;
            ++done;
        }
        return done;
    });
    const Outcome many = run(c, [&](RecordFile& file, char* out) { return file.readMany(out, c.count); });

    const std::string expected =
        fileBytes(c).substr(static_cast<std::size_t>(c.before) * recordSize, c.expectRead * recordSize);
    EXPECT_TRUE(many.bytes == expected) << "the records read differ from the file";
    EXPECT_EQ(many.status, c.expectStatus);
    EXPECT_EQ(many.position, c.open ? c.before + static_cast<std::int64_t>(c.expectRead) : 0);
    EXPECT_TRUE(many.bytes == single.bytes) << "the records read differ from single reads";
    EXPECT_EQ(many.position, single.position);
    EXPECT_EQ(many.status, single.status);
    EXPECT_EQ(many.steps, single.steps);
}

#ifdef __linux__
// A real read error in the middle of a batch: this process's own memory read
// through /proc/self/mem, where the pages past a mapping fail with EIO. Single
// reads keep every record read whole before the failing one, the part of the
// failing read-ahead block before it too; so must a batch.
TEST(ReadManyFault, AnErrorMidwayKeepsTheRecordsSingleReadsKeep)
{
    IoStatus::checkpoint();
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t records = 128; // 64 fill one read-ahead block
    constexpr std::size_t readable = 70;
    void* region = ::mmap(nullptr, records * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(region);
    for (std::size_t i = 0; i < readable; ++i)
        std::memset(bytes + i * page, static_cast<int>(i), page);
    ASSERT_EQ(::munmap(bytes + readable * page, (records - readable) * page), 0);

    const auto first = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(bytes) / page);
    const auto outcome = [&](bool many) {
        RecordFile file(page);
        file.bind(u"/proc/self/mem");
        file.openOrCreate();
        EXPECT_EQ(IoStatus::checkpoint(), 0);
        file.seek(first);
        std::vector<unsigned char> out(records * page);
        std::size_t done = 0;
        if (many) {
            done = file.readMany(out.data(), records);
        } else {
            while (done < records) {
                const std::int64_t before = file.position();
                file.read(out.data() + done * page);
                if (file.position() == before)
                    break;
                ++done;
            }
        }
        out.resize(done * page);
        return std::make_tuple(done, file.position() - first, IoStatus::checkpoint(), out);
    };
    const auto single = outcome(false);
    const auto many = outcome(true);
    ::munmap(bytes, readable * page);

    EXPECT_EQ(std::get<0>(single), readable) << "every readable record, past the first read-ahead block";
    EXPECT_EQ(std::get<2>(single), EIO);
    EXPECT_EQ(std::get<0>(many), std::get<0>(single));
    EXPECT_EQ(std::get<1>(many), std::get<1>(single));
    EXPECT_EQ(std::get<2>(many), std::get<2>(single));
    EXPECT_TRUE(std::get<3>(many) == std::get<3>(single)) << "the records read differ";
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadMany, ::testing::ValuesIn(cases), [](const auto& info) { return std::string(info.param.name); });

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The crash model itself, on short runs of calls whose states can be listed
// by hand: what each file system may keep of a name and of a write that no
// flush has made sure yet.

#include "platform/runtime/os_trace.h"
#include "tests/crash/crash_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using belvora::runtime::OsCallKind;
using belvora_test::crash::Call;
using belvora_test::crash::CrashStates;
using belvora_test::crash::Files;
using belvora_test::crash::Names;

std::set<Files> statesAfter(const CrashStates& states, std::size_t made)
{
    std::set<Files> found;
    const std::size_t handed = states.forEach(made, 1000, 1000, 0, [&](const Files& files, const std::string&) {
        found.insert(files);
        return true;
    });
    EXPECT_EQ(static_cast<double>(handed), states.count(made));
    return found;
}

TEST(CrashModel, ANameIsSureAtTheFolderFlushOnPosixAndAtOnceOnNtfs)
{
    // A file created and written, its data flushed, then its folder; and a
    // file that was there before, removed.
    const std::vector<Call> calls {
        { .kind = OsCallKind::Open, .path = "a", .create = true },
        { .kind = OsCallKind::Write, .path = "a", .offset = 0, .bytes = "data" },
        { .kind = OsCallKind::FlushFile, .path = "a" },
        { .kind = OsCallKind::Remove, .path = "b" },
        { .kind = OsCallKind::FlushFolder, .path = "." },
    };
    const Files before { { "b", "x" } };
    const std::string zeros(4, '\0');
    struct Case {
        const char* what;
        Names names;
        std::size_t made;
        std::set<Files> expected;
    };
    const Case cases[] = {
        // Before the data flush, the write may be lost, or lengthen the file
        // with zeros, or arrive; on POSIX the name may be lost with it.
        { "write not flushed, POSIX", Names::SureAtFolderFlush, 2,
            { { { "b", "x" } }, { { "a", "" }, { "b", "x" } }, { { "a", zeros }, { "b", "x" } },
                { { "a", "data" }, { "b", "x" } } } },
        { "write not flushed, NTFS", Names::SureAtOnce, 2,
            { { { "a", "" }, { "b", "x" } }, { { "a", zeros }, { "b", "x" } }, { { "a", "data" }, { "b", "x" } } } },
        // The data is sure; the name and the removal are not, on POSIX.
        { "data flushed, removal made, POSIX", Names::SureAtFolderFlush, 4,
            { { { "b", "x" } }, {}, { { "a", "data" }, { "b", "x" } }, { { "a", "data" } } } },
        { "data flushed, removal made, NTFS", Names::SureAtOnce, 4, { { { "a", "data" } } } },
        { "folder flushed, POSIX", Names::SureAtFolderFlush, 5, { { { "a", "data" } } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CrashStates states(before, calls, c.names);
        EXPECT_EQ(statesAfter(states, c.made), c.expected);
    }
}

TEST(CrashModel, AWriteIsTornSectorBySector)
{
    // Two sectors rewritten in place: each arrives or not on its own.
    const std::string old(1024, 'o');
    const std::string now(1024, 'n');
    const std::vector<Call> calls { { .kind = OsCallKind::Write, .path = "f", .offset = 0, .bytes = now } };
    const CrashStates states({ { "f", old } }, calls, Names::SureAtOnce);
    const std::set<Files> expected {
        { { "f", old } },
        { { "f", now.substr(0, 512) + old.substr(512) } },
        { { "f", old.substr(0, 512) + now.substr(512) } },
        { { "f", now } },
    };
    EXPECT_EQ(statesAfter(states, 1), expected);
}

// CI's quicker stages check a sample at each crash point, drawn from a seed
// given in the log: the same seed must draw the same states again, another
// seed others, and each sample keeps the write lost and the write whole.
TEST(CrashModel, ASampleIsDrawnFromItsSeedAndHoldsTheWriteLostAndWhole)
{
    // Sixteen sectors rewritten in place: 65,536 states.
    const std::string old(16 * 512, 'o');
    const std::string now(16 * 512, 'n');
    const std::vector<Call> calls { { .kind = OsCallKind::Write, .path = "f", .offset = 0, .bytes = now } };
    const CrashStates states({ { "f", old } }, calls, Names::SureAtOnce);
    const auto sample = [&](std::uint64_t seed) {
        std::vector<Files> drawn;
        const std::size_t handed = states.forEach(1, 64, 16, seed, [&](const Files& files, const std::string&) {
            drawn.push_back(files);
            return true;
        });
        EXPECT_EQ(handed, 16U);
        return drawn;
    };
    // Compared whole: a sample's files are kilobytes long, too long to print.
    const std::vector<Files> first = sample(1);
    ASSERT_EQ(first.size(), 16U);
    EXPECT_TRUE(first[0] == (Files { { "f", old } })) << "the first state is not the write lost";
    EXPECT_TRUE(first[1] == (Files { { "f", now } })) << "the second state is not the write whole";
    EXPECT_TRUE(sample(1) == first) << "the same seed drew another sample";
    const std::vector<Files> other = sample(2);
    EXPECT_FALSE(std::equal(other.begin() + 2, other.end(), first.begin() + 2)) << "another seed drew the same sample";
}

} // namespace

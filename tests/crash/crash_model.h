// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The disk states a crash can leave after a recorded run of calls.

#include "platform/runtime/os_trace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The disk states a crash can leave behind, after the manner of ALICE
// (Pillai et al., OSDI 2014): the calls that change the disk are recorded
// while the program works, and every state the file system is allowed to
// keep is built from them for a crash after any number of calls:
//   - a call reaches the disk only after the calls before it were made;
//   - a write or truncation of a file is sure to be on the disk only once
//     the file was flushed after it; until then it may be lost or kept, and
//     a write may be torn: each 512-byte sector of the file that it covers
//     reaches the disk or not, independently of the others and in any
//     combination; a write that lengthens the file may leave the file's old
//     length, its new one, or any sector boundary between, with zeros where
//     the sectors below that length did not arrive;
//   - a file's creation or removal is sure only once its folder was flushed
//     after it; until then it may be lost or kept. NTFS differs here: it
//     logs its names before the call returns, so a creation or removal is
//     sure at once, and a folder has no flush of its own.
// One folder is modelled: every name is a file in it.

namespace belvora_test::crash {

// How the file system treats names: POSIX file systems make them sure at the
// folder's flush, NTFS at once.
enum class Names { SureAtFolderFlush, SureAtOnce };

// The file system of the system the tests run on.
#ifdef _WIN32
inline constexpr Names hostNames = Names::SureAtOnce;
#else
inline constexpr Names hostNames = Names::SureAtFolderFlush;
#endif

// The files of the folder: name to bytes.
using Files = std::map<std::string, std::string>;

struct Call {
    belvora::runtime::OsCallKind kind = belvora::runtime::OsCallKind::Open;
    std::string path {};
    bool create = false;
    bool truncate = false;
    std::int64_t offset = 0;
    std::string bytes {};
};

std::string describe(const Call& call);

// Records the calls made through the runtime while it lives.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }

private:
    std::vector<Call> calls_;
};

class CrashStates {
public:
    // `before` is the folder on the disk before the first call.
    CrashStates(Files before, std::vector<Call> calls, Names names = hostNames);

    // Hands `visit` every state a crash after the first `made` calls may
    // leave, with a description of what was lost or torn; `visit` returns
    // false to stop. When there are more than `limit` states, a sample of
    // `sample` of them is handed over instead, drawn from `seed` and `made`
    // (the same seed draws the same sample), the one with every pending
    // change lost and the one with every one kept among them. Returns the
    // number of states handed over.
    std::size_t forEach(std::size_t made, std::size_t limit, std::size_t sample, std::uint64_t seed,
        const std::function<bool(const Files&, const std::string&)>& visit) const;

    // The number of states a crash after `made` calls may leave.
    [[nodiscard]] double count(std::size_t made) const;

    [[nodiscard]] std::size_t calls() const { return calls_.size(); }
    [[nodiscard]] const Call& call(std::size_t i) const { return calls_[i]; }

private:
    enum class Kind { Link, Unlink, Write, Truncate };
    struct Change {
        Kind kind;
        std::string name;
        int file; // the file's identity, which outlives its name
        std::int64_t offset;
        std::string bytes;
        std::size_t call; // the call that made it
        std::size_t durableAt; // the flush call that made it sure, or none
        // Write: the file's length before it, as the program saw it.
        std::int64_t lengthBefore = 0;
    };
    // What a pending write left: the file's length, and which of its
    // sectors (those that begin below that length) arrived.
    struct Torn {
        std::int64_t length;
        std::vector<bool> arrived;
    };
    // The choices for a change not yet sure: 0 is lost, the last is kept,
    // and for a write those between are its torn forms.
    [[nodiscard]] std::size_t choices(const Change& change) const;
    // The sectors a write covers, as byte ranges of the file.
    [[nodiscard]] static std::vector<std::pair<std::int64_t, std::int64_t>> sectors(const Change& change);
    // The lengths a write may leave: only the old one, unless it lengthens
    // the file.
    [[nodiscard]] static std::vector<std::int64_t> lengths(const Change& change);
    [[nodiscard]] Torn torn(const Change& change, std::size_t choice) const;
    Files build(std::size_t made, const std::vector<std::size_t>& pending, const std::vector<std::size_t>& chosen,
        std::string& description) const;

    std::vector<Call> calls_;
    std::map<std::string, int> names_; // before the first call
    std::vector<std::string> contents_; // every file's bytes before the first call
    std::vector<Change> changes_;
};

} // namespace belvora_test::crash

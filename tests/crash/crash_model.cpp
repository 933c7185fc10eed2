// SPDX-License-Identifier: GPL-3.0-or-later
// The disk states a crash can leave after a recorded run of calls.
#include "tests/crash/crash_model.h"

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

namespace belvora_test::crash {

using belvora::runtime::OsCall;
using belvora::runtime::OsCallKind;
using belvora::runtime::OsTrace;

namespace {

// The largest value, so that std::min takes the index of whichever flush comes first, and so that
// a change nothing has flushed counts as pending at each crash point.
constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
// Sector boundaries are multiples of this counted from the start of the file, not from the offset
// of a write.
constexpr std::int64_t sector = 512;

} // namespace

// Creation is tested before truncation, so an open with both flags set reads as "create". The text
// ends up in the state descriptions that forEach and build put together.
std::string describe(const Call& call)
{
    switch (call.kind) {
    case OsCallKind::Open:
        return (call.create ? "create " : call.truncate ? "open emptying " : "open ") + call.path;
    case OsCallKind::Write:
        return "write of " + std::to_string(call.bytes.size()) + " bytes at " + std::to_string(call.offset) + " to "
            + call.path;
    case OsCallKind::Truncate:
        return "truncate " + call.path + " to " + std::to_string(call.offset);
    case OsCallKind::FlushFile:
        return "flush " + call.path;
    case OsCallKind::FlushFolder:
        return "flush the folder";
    case OsCallKind::Remove:
        return "remove " + call.path;
    }
    return "?";
}

Recorder::Recorder()
{
    OsTrace::listen([this](const OsCall& call) {
        // Path and bytes are copied into strings the recorder owns, so the record does not depend
        // on the caller's buffers once the call is over.
        calls_.push_back(
            { call.kind, std::string(call.path), call.create, call.truncate, call.offset, std::string(call.bytes) });
    });
}

// The listener holds `this`, so it has to be taken off before calls_ is destroyed.
Recorder::~Recorder()
{
    OsTrace::stop();
}

// Replays the calls once as the program saw them. Opens that alter nothing and flushes add no
// change; a flush only stamps durableAt on earlier ones. names_ and contents_ stay as they were
// before the first call, and changes_ is in call order, which lets build and forEach stop at the
// first change made after the crash.
CrashStates::CrashStates(Files before, std::vector<Call> calls, Names sure)
    : calls_(std::move(calls))
{
    // When names are sure at once, a creation or removal is sure from the
    // call that made it.
    const auto nameSureAt = [sure](std::size_t call) { return sure == Names::SureAtOnce ? call : none; };
    for (auto& [name, bytes] : before) {
        // A file's identity is its index in contents_. Files created during the run are numbered
        // on from there, so they have no entry in contents_.
        names_[name] = static_cast<int>(contents_.size());
        contents_.push_back(std::move(bytes));
    }
    // The names as the program sees them, call after call.
    std::map<std::string, int> names = names_;
    int files = static_cast<int>(contents_.size());
    // Each file's length as the program sees it.
    std::map<int, std::int64_t> lengthOf;
    for (std::size_t f = 0; f < contents_.size(); ++f)
        lengthOf[static_cast<int>(f)] = static_cast<std::int64_t>(contents_[f].size());
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        const Call& c = calls_[i];
        const auto found = names.find(c.path);
        const int file = found == names.end() ? -1 : found->second;
        switch (c.kind) {
        case OsCallKind::Open:
            // Whether an open creates the file is decided by the names known so far, not by the
            // call's create flag. Opening an existing file without emptying it changes nothing on
            // the disk.
            if (file < 0) {
                names[c.path] = files;
                lengthOf[files] = 0;
                changes_.push_back({ Kind::Link, c.path, files++, 0, {}, i, nameSureAt(i) });
            } else if (c.truncate) {
                lengthOf[file] = 0;
                changes_.push_back({ Kind::Truncate, c.path, file, 0, {}, i, none });
            }
            break;
        case OsCallKind::Write: {
            // Taken before the update below, because lengths() starts from the old length. A write
            // of 100 bytes at 500 into a file of 520 records 520 here and leaves 600.
            const std::int64_t before = lengthOf[file];
            changes_.push_back({ Kind::Write, c.path, file, c.offset, c.bytes, i, none, before });
            lengthOf[file] = std::max(before, c.offset + static_cast<std::int64_t>(c.bytes.size()));
            break;
        }
        case OsCallKind::Truncate:
            lengthOf[file] = c.offset;
            changes_.push_back({ Kind::Truncate, c.path, file, c.offset, {}, i, none });
            break;
        // The removed file keeps its number. A file created later under the same name gets a new
        // one, so flushing that one does not make the old file's writes sure.
        case OsCallKind::Remove:
            changes_.push_back({ Kind::Unlink, c.path, file, 0, {}, i, nameSureAt(i) });
            names.erase(c.path);
            break;
        case OsCallKind::FlushFile:
            // Only changes from earlier calls are in the list yet, so later writes stay pending.
            // The minimum keeps the first flush: a write at call 1 flushed at calls 2 and 5 is
            // sure from 2.
            for (Change& change : changes_) {
                if (change.file == file && (change.kind == Kind::Write || change.kind == Kind::Truncate))
                    change.durableAt = std::min(change.durableAt, i);
            }
            break;
        case OsCallKind::FlushFolder:
            // With names sure at once, durableAt is already the change's own call, and the minimum
            // leaves it alone.
            for (Change& change : changes_) {
                if (change.kind == Kind::Link || change.kind == Kind::Unlink)
                    change.durableAt = std::min(change.durableAt, i);
            }
            break;
        }
    }
}

// The first and last range may be partial: 600 bytes at offset 500 give 500-512, 512-1024 and
// 1024-1100. An empty write gives none.
std::vector<std::pair<std::int64_t, std::int64_t>> CrashStates::sectors(const Change& change)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    const std::int64_t end = change.offset + static_cast<std::int64_t>(change.bytes.size());
    for (std::int64_t from = change.offset; from < end;) {
        const std::int64_t to = std::min(end, (from / sector + 1) * sector);
        ranges.emplace_back(from, to);
        from = to;
    }
    return ranges;
}

// In ascending order, the old length first, which makes choice 0 the lost write. Growing from 100
// to 1100 gives 100, 512, 1024 and 1100; the strict bounds keep the old and new lengths from being
// listed twice.
std::vector<std::int64_t> CrashStates::lengths(const Change& change)
{
    std::vector<std::int64_t> at { change.lengthBefore };
    const std::int64_t end = change.offset + static_cast<std::int64_t>(change.bytes.size());
    for (std::int64_t b = (change.lengthBefore / sector + 1) * sector; b < end; b += sector)
        at.push_back(b);
    if (end > change.lengthBefore)
        at.push_back(end);
    return at;
}

namespace {

// How many of the sectors begin below `length`.
std::size_t visible(const std::vector<std::pair<std::int64_t, std::int64_t>>& sectors, std::int64_t length)
{
    std::size_t n = 0;
    while (n < sectors.size() && sectors[n].first < length)
        ++n;
    return n;
}

} // namespace

// For a write, each possible length adds one choice per combination of the sectors visible below
// it. Four bytes written to an empty file give 1 for length 0 and 2 for length 4, so 3 in all; two
// whole sectors rewritten in place give 4.
std::size_t CrashStates::choices(const Change& change) const
{
    if (change.kind != Kind::Write)
        return 2;
    const auto ranges = sectors(change);
    std::size_t n = 0;
    for (const std::int64_t length : lengths(change))
        n += std::size_t { 1 } << visible(ranges, length);
    return n;
}

// Numbers the forms in the order choices() counts them: whole lengths are skipped until the choice
// falls within one, and bit i of what remains tells whether sector i arrived. For four bytes
// written to an empty file, 0 is length 0, 1 is length 4 with zeros and 2 is the whole write.
CrashStates::Torn CrashStates::torn(const Change& change, std::size_t choice) const
{
    const auto ranges = sectors(change);
    for (const std::int64_t length : lengths(change)) {
        const std::size_t shown = visible(ranges, length);
        if (choice < (std::size_t { 1 } << shown)) {
            Torn t { length, {} };
            for (std::size_t i = 0; i < shown; ++i)
                t.arrived.push_back((choice >> i & 1) != 0);
            return t;
        }
        choice -= std::size_t { 1 } << shown;
    }
    // A choice outside the range of choices() reads as the write lost.
    return { change.lengthBefore, {} };
}

// Pending changes are lost or kept independently, so their choices multiply; with none pending
// there is one state. The product is a double because it can outgrow an integer. A flush at call 2
// has been made only once `made` is 3, hence the >= below.
double CrashStates::count(std::size_t made) const
{
    double states = 1;
    for (const Change& change : changes_) {
        if (change.call < made && change.durableAt >= made)
            states *= static_cast<double>(choices(change));
    }
    return states;
}

// `pending` holds ascending indexes into changes_, and chosen[n] is the choice for pending[n].
// Changes that are already sure are applied whole, and only pending ones not kept whole are added
// to the description.
Files CrashStates::build(std::size_t made, const std::vector<std::size_t>& pending,
    const std::vector<std::size_t>& chosen, std::string& description) const
{
    std::vector<std::string> contents = contents_;
    std::map<std::string, int> names = names_;
    std::size_t next = 0;
    for (std::size_t i = 0; i < changes_.size() && changes_[i].call < made; ++i) {
        const Change& change = changes_[i];
        const std::size_t kept = choices(change) - 1;
        std::size_t choice = kept;
        if (next < pending.size() && pending[next] == i) {
            choice = chosen[next++];
            if (choice != kept) {
                description += "\n    " + describe(calls_[change.call]) + ": ";
                if (choice == 0) {
                    description += "lost";
                } else {
                    const Torn t = torn(change, choice);
                    description += "length " + std::to_string(t.length) + ", sectors arrived ";
                    for (const bool a : t.arrived)
                        description += a ? '1' : '0';
                }
            }
        }
        if (choice == 0 || change.file < 0)
            continue;
        // Done for each kind of change, since a write can reach the disk although the file's
        // creation was lost. Such a file has bytes here but no name in the result.
        if (change.file >= static_cast<int>(contents.size()))
            contents.resize(static_cast<std::size_t>(change.file) + 1);
        std::string& bytes = contents[static_cast<std::size_t>(change.file)];
        switch (change.kind) {
        case Kind::Link:
            names[change.name] = change.file;
            break;
        case Kind::Unlink:
            // The name may belong to another file by now. If "a" is removed, created anew and
            // removed again, and only the last removal is kept, "a" still names the first file and
            // must stay.
            if (const auto found = names.find(change.name); found != names.end() && found->second == change.file)
                names.erase(found);
            break;
        case Kind::Truncate:
            bytes.resize(static_cast<std::size_t>(change.offset), '\0');
            break;
        case Kind::Write: {
            // The length first, zeros where no sector arrives; then the
            // sectors that did, as far as the file reaches.
            const Torn t = torn(change, choice);
            // Only ever lengthens. When an earlier write that lengthened the file was lost, the
            // file is shorter than the program saw, and the gap fills with zeros.
            if (static_cast<std::int64_t>(bytes.size()) < t.length)
                bytes.resize(static_cast<std::size_t>(t.length), '\0');
            const auto ranges = sectors(change);
            for (std::size_t s = 0; s < t.arrived.size(); ++s) {
                const auto from = static_cast<std::size_t>(ranges[s].first);
                // A visible sector may reach past the length that was left: with length 100 and a
                // sector of 0-512, only 100 bytes are copied.
                const std::size_t to = std::min(bytes.size(), static_cast<std::size_t>(ranges[s].second));
                if (t.arrived[s] && from < to)
                    bytes.replace(
                        from, to - from, change.bytes, from - static_cast<std::size_t>(change.offset), to - from);
            }
            break;
        }
        }
    }
    Files files;
    for (const auto& [name, file] : names)
        files[name] = file < static_cast<int>(contents.size()) ? contents[static_cast<std::size_t>(file)] : "";
    return files;
}

std::size_t CrashStates::forEach(std::size_t made, std::size_t limit, std::size_t sample, std::uint64_t seed,
    const std::function<bool(const Files&, const std::string&)>& visit) const
{
    std::vector<std::size_t> pending;
    std::vector<std::size_t> radix;
    for (std::size_t i = 0; i < changes_.size() && changes_[i].call < made; ++i) {
        if (changes_[i].durableAt >= made) {
            pending.push_back(i);
            radix.push_back(choices(changes_[i]));
        }
    }
    // With no call made there is no last call to name, and made - 1 would wrap around.
    const std::string where = made == 0 ? "before the first call" : "after " + describe(calls_[made - 1]);
    const auto hand = [&](const std::vector<std::size_t>& chosen) {
        std::string description = "crash " + where;
        const Files files = build(made, pending, chosen, description);
        return visit(files, description);
    };
    std::size_t handed = 0;
    if (count(made) <= static_cast<double>(limit)) {
        std::vector<std::size_t> chosen(pending.size(), 0);
        for (;;) {
            ++handed;
            if (!hand(chosen))
                return handed;
            // Counts up with the first pending change as the fastest digit, each digit wrapping at
            // its own radix. Radixes 2 and 3 run 00, 10, 01, 11, 02, 12; a carry past the last
            // digit ends the count. With nothing pending, the one state is handed over and the
            // loop ends.
            std::size_t digit = 0;
            while (digit < chosen.size() && ++chosen[digit] == radix[digit])
                chosen[digit++] = 0;
            if (digit == chosen.size())
                return handed;
        }
    }
    // Seed 0 draws what it always has: the crash point's number alone.
    std::mt19937_64 random(made ^ (seed * 0x9E3779B97F4A7C15u));
    // The first round leaves all choices at 0, everything lost, and the second keeps everything;
    // random draws start with the third. Draws are independent, so a state can come up twice and
    // is counted each time.
    for (std::size_t n = 0; n < sample; ++n) {
        std::vector<std::size_t> chosen(pending.size(), 0);
        for (std::size_t d = 0; d < chosen.size(); ++d) {
            if (n == 1)
                chosen[d] = radix[d] - 1;
            else if (n >= 2)
                chosen[d] = std::uniform_int_distribution<std::size_t>(0, radix[d] - 1)(random);
        }
        ++handed;
        if (!hand(chosen))
            return handed;
    }
    return handed;
}

} // namespace belvora_test::crash

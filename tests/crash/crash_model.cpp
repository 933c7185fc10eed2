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

constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
constexpr std::int64_t sector = 512;

} // namespace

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
        calls_.push_back(
            { call.kind, std::string(call.path), call.create, call.truncate, call.offset, std::string(call.bytes) });
    });
}

Recorder::~Recorder()
{
    OsTrace::stop();
}

CrashStates::CrashStates(Files before, std::vector<Call> calls)
    : calls_(std::move(calls))
{
    for (auto& [name, bytes] : before) {
        names_[name] = static_cast<int>(contents_.size());
        contents_.push_back(std::move(bytes));
    }
    // The names as the program sees them, call after call.
    std::map<std::string, int> names = names_;
    int files = static_cast<int>(contents_.size());
    for (std::size_t i = 0; i < calls_.size(); ++i) {
        const Call& c = calls_[i];
        const auto found = names.find(c.path);
        const int file = found == names.end() ? -1 : found->second;
        switch (c.kind) {
        case OsCallKind::Open:
            if (file < 0) {
                names[c.path] = files;
                changes_.push_back({ Kind::Link, c.path, files++, 0, {}, i, none });
            } else if (c.truncate) {
                changes_.push_back({ Kind::Truncate, c.path, file, 0, {}, i, none });
            }
            break;
        case OsCallKind::Write:
            changes_.push_back({ Kind::Write, c.path, file, c.offset, c.bytes, i, none });
            break;
        case OsCallKind::Truncate:
            changes_.push_back({ Kind::Truncate, c.path, file, c.offset, {}, i, none });
            break;
        case OsCallKind::Remove:
            changes_.push_back({ Kind::Unlink, c.path, file, 0, {}, i, none });
            names.erase(c.path);
            break;
        case OsCallKind::FlushFile:
            for (Change& change : changes_) {
                if (change.file == file && (change.kind == Kind::Write || change.kind == Kind::Truncate))
                    change.durableAt = std::min(change.durableAt, i);
            }
            break;
        case OsCallKind::FlushFolder:
            for (Change& change : changes_) {
                if (change.kind == Kind::Link || change.kind == Kind::Unlink)
                    change.durableAt = std::min(change.durableAt, i);
            }
            break;
        }
    }
}

std::vector<std::size_t> CrashStates::cuts(const Change& change) const
{
    std::vector<std::size_t> at;
    if (change.kind != Kind::Write)
        return at;
    const auto size = static_cast<std::int64_t>(change.bytes.size());
    for (std::int64_t end = (change.offset / sector + 1) * sector; end < change.offset + size; end += sector)
        at.push_back(static_cast<std::size_t>(end - change.offset));
    return at;
}

std::size_t CrashStates::choices(const Change& change) const
{
    return 2 + cuts(change).size();
}

double CrashStates::count(std::size_t made) const
{
    double states = 1;
    for (const Change& change : changes_) {
        if (change.call < made && change.durableAt >= made)
            states *= static_cast<double>(choices(change));
    }
    return states;
}

Files CrashStates::build(std::size_t made, const std::vector<std::size_t>& pending,
    const std::vector<std::size_t>& chosen, std::string& description) const
{
    std::vector<std::string> contents = contents_;
    std::map<std::string, int> names = names_;
    std::size_t next = 0;
    for (std::size_t i = 0; i < changes_.size() && changes_[i].call < made; ++i) {
        const Change& change = changes_[i];
        std::size_t choice = 1; // kept
        if (next < pending.size() && pending[next] == i) {
            choice = chosen[next++];
            if (choice != 1) {
                description += "\n    " + describe(calls_[change.call]) + ": ";
                description +=
                    choice == 0 ? "lost" : "cut after " + std::to_string(cuts(change)[choice - 2]) + " bytes";
            }
        }
        if (choice == 0 || change.file < 0)
            continue;
        if (change.file >= static_cast<int>(contents.size()))
            contents.resize(static_cast<std::size_t>(change.file) + 1);
        std::string& bytes = contents[static_cast<std::size_t>(change.file)];
        switch (change.kind) {
        case Kind::Link:
            names[change.name] = change.file;
            break;
        case Kind::Unlink:
            if (const auto found = names.find(change.name); found != names.end() && found->second == change.file)
                names.erase(found);
            break;
        case Kind::Truncate:
            bytes.resize(static_cast<std::size_t>(change.offset), '\0');
            break;
        case Kind::Write: {
            const std::size_t length = choice == 1 ? change.bytes.size() : cuts(change)[choice - 2];
            const auto offset = static_cast<std::size_t>(change.offset);
            if (bytes.size() < offset + length)
                bytes.resize(offset + length, '\0');
            bytes.replace(offset, length, change.bytes, 0, length);
            break;
        }
        }
    }
    Files files;
    for (const auto& [name, file] : names)
        files[name] = file < static_cast<int>(contents.size()) ? contents[static_cast<std::size_t>(file)] : "";
    return files;
}

std::size_t CrashStates::forEach(
    std::size_t made, std::size_t limit, const std::function<bool(const Files&, const std::string&)>& visit) const
{
    std::vector<std::size_t> pending;
    std::vector<std::size_t> radix;
    for (std::size_t i = 0; i < changes_.size() && changes_[i].call < made; ++i) {
        if (changes_[i].durableAt >= made) {
            pending.push_back(i);
            radix.push_back(choices(changes_[i]));
        }
    }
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
            std::size_t digit = 0;
            while (digit < chosen.size() && ++chosen[digit] == radix[digit])
                chosen[digit++] = 0;
            if (digit == chosen.size())
                return handed;
        }
    }
    std::mt19937_64 random(made);
    for (std::size_t n = 0; n < limit; ++n) {
        std::vector<std::size_t> chosen(pending.size(), n == 0 ? 0 : 1);
        if (n >= 2) {
            for (std::size_t d = 0; d < chosen.size(); ++d)
                chosen[d] = std::uniform_int_distribution<std::size_t>(0, radix[d] - 1)(random);
        }
        ++handed;
        if (!hand(chosen))
            return handed;
    }
    return handed;
}

} // namespace belvora_test::crash

// SPDX-License-Identifier: GPL-3.0-or-later
// The journal's bytes: writing, reading and checking them, and whether a
// file still holds what the journal's write can have left.
#include "platform/runtime/journal.h"

#include "platform/runtime/file_system.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

namespace belvora::runtime {

namespace {

void put32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void put64(unsigned char* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t get32(const unsigned char* at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

std::uint64_t get64(const unsigned char* at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

} // namespace

Journal::Journal(std::size_t recordSize)
    : recordSize_(recordSize)
    , usable_(
          recordSize > 0 && recordSize <= (std::numeric_limits<std::uint32_t>::max() - headerSize - checksumSize) / 2)
{
}

Journal::~Journal()
{
    release();
}

void Journal::bind(const std::u16string& fileName)
{
    release();
    for (int slot = 0; slot < nameCount; ++slot) {
        auto& path = paths_[static_cast<std::size_t>(slot)];
        if (fileName.empty()) {
            path.clear();
            continue;
        }
        const std::string suffix = ".jrn" + (slot == 0 ? std::string() : std::to_string(slot));
#ifdef _WIN32
        path = fileName + std::u16string(suffix.begin(), suffix.end());
#else
        path = toUtf8(fileName) + suffix;
#endif
    }
}

Journal::Claim Journal::take(int slot, bool create, int& error)
{
    release();
    if (!usable())
        return Claim::Refused;
    const Claim claimed = osClaim(slot, create, error);
    if (claimed == Claim::Taken || claimed == Claim::Made)
        heldSlot_ = slot;
    return claimed;
}

Journal::Claim Journal::claim(int slot, bool create, int& error)
{
    // Another copy's write holds its journal for milliseconds; a scanner or
    // a sync client holds a name about as long as it holds a data file, so
    // the name is waited for as a data file is on Windows.
    constexpr int retries = 10;
    constexpr auto step = std::chrono::milliseconds(25);
    for (int retry = 1;; ++retry) {
        const Claim claimed = take(slot, create, error);
        if (claimed != Claim::Held || retry > retries)
            return claimed;
        std::this_thread::sleep_for(step * retry);
    }
}

bool Journal::claimFree()
{
    for (int slot = 0; slot < nameCount; ++slot) {
        int ignored = 0;
        const Claim claimed = take(slot, true, ignored);
        if (claimed == Claim::Taken || claimed == Claim::Made)
            return true;
    }
    return false;
}

void Journal::release()
{
    if (held())
        osRelease();
    held_ = noHandle;
}

void Journal::allocate()
{
    if (!buffer_)
        buffer_ = std::make_unique<unsigned char[]>(size() + 1);
}

std::uint64_t Journal::checksum(const unsigned char* bytes, std::size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3u;
    }
    return hash;
}

unsigned char* Journal::oldRecord()
{
    allocate();
    return buffer_.get() + headerSize + recordSize_;
}

std::size_t Journal::oldBytes() const
{
    if (fileLength_ <= offset_)
        return 0;
    return static_cast<std::size_t>(
        std::min<std::int64_t>(fileLength_ - offset_, static_cast<std::int64_t>(recordSize_)));
}

Journal::Stored Journal::store(std::int64_t offset, std::int64_t fileLength, const void* record, int& error)
{
    if (!usable() || offset < 0 || offset > fileLength) {
        // A journal taken for this write must not outlive it.
        int ignored = 0;
        if (held())
            osRemove(ignored);
        held_ = noHandle;
        return Stored::No;
    }
    if (!held() && !claimFree())
        return Stored::No;
    allocate();
    offset_ = offset;
    fileLength_ = fileLength;
    unsigned char* bytes = buffer_.get();
    std::memcpy(bytes, tag, sizeof tag);
    put32(bytes + 8, version);
    put32(bytes + 12, static_cast<std::uint32_t>(recordSize_));
    put64(bytes + 16, static_cast<std::uint64_t>(offset));
    put64(bytes + 24, static_cast<std::uint64_t>(fileLength));
    std::memcpy(bytes + headerSize, record, recordSize_);
    const std::size_t had = oldBytes();
    std::memset(bytes + headerSize + recordSize_ + had, 0, recordSize_ - had);
    const std::size_t body = headerSize + 2 * recordSize_;
    put64(bytes + body, checksum(bytes, body));
    const Stored stored = osWrite(bytes, size(), error);
    if (stored == Stored::Yes && osFlushFolder(error))
        return Stored::Yes;
    // A part of a journal, or an older journal under the name, must not
    // outlive the write it does not describe.
    int ignored = 0;
    osRemove(ignored);
    held_ = noHandle;
    return stored == Stored::No ? Stored::No : Stored::FlushFailed;
}

Journal::Contents Journal::read()
{
    readError_ = 0;
    if (!held()) {
        int ignored = 0;
        const Claim claimed = take(0, false, ignored);
        if (claimed != Claim::Taken && claimed != Claim::Made)
            return Contents::Absent;
    }
    std::size_t done = 0;
    if (!osRead(done, readError_))
        return Contents::Absent;
    const unsigned char* bytes = buffer_.get();
    const std::size_t body = headerSize + 2 * recordSize_;
    if (done != size() || std::memcmp(bytes, tag, sizeof tag) != 0 || get32(bytes + 8) != version
        || get32(bytes + 12) != recordSize_ || get64(bytes + body) != checksum(bytes, body))
        return Contents::Invalid;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t offset = get64(bytes + 16);
    const std::uint64_t fileLength = get64(bytes + 24);
    // A journal is of a write within its file or at its end: a record
    // further out would grow the file by more than that record.
    if (offset % recordSize_ != 0 || fileLength > largest - recordSize_ || offset > fileLength)
        return Contents::Invalid;
    offset_ = static_cast<std::int64_t>(offset);
    fileLength_ = static_cast<std::int64_t>(fileLength);
    return Contents::Whole;
}

bool Journal::fits(const unsigned char* found, std::size_t bytes, std::int64_t length) const
{
    const auto size = static_cast<std::int64_t>(recordSize_);
    // The file is as long as it was, or as long as this one write makes it;
    // anything else is another file.
    if (length != fileLength_ && length != std::max(fileLength_, offset_ + size))
        return false;
    if (static_cast<std::int64_t>(bytes) != std::min(length - offset_, size))
        return false;
    const unsigned char* now = record();
    const unsigned char* before = oldRecord();
    const std::size_t had = oldBytes();
    // Each byte holds the new one or the old one, 0 past the file's old end,
    // where only the new length arrived: a crash leaves any mix of the
    // record's sectors, and a write that failed part of the way, or a
    // rollback of it that failed too, any mix of its bytes.
    for (std::size_t i = 0; i < bytes; ++i) {
        if (found[i] != now[i] && found[i] != (i < had ? before[i] : 0))
            return false;
    }
    return true;
}

bool Journal::remove(int& error)
{
    if (!held())
        return true;
    const bool removed = osRemove(error);
    held_ = noHandle;
    return removed && osFlushFolder(error);
}

bool Journal::discard(int& error)
{
    bool discarded = true;
    for (int slot = 0; slot < nameCount; ++slot) {
        int failure = 0;
        const Claim claimed = claim(slot, false, failure);
        if (claimed == Claim::Taken) {
            const bool removed = osRemove(failure);
            held_ = noHandle;
            if (removed)
                continue;
        }
        if (claimed == Claim::Taken || claimed == Claim::Held || claimed == Claim::Kept) {
            discarded = false;
            error = failure;
        }
    }
    return discarded;
}

bool Journal::anyPresent() const
{
    for (const Path& path : paths_) {
        std::error_code ignored;
        if (!path.empty() && std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored)))
            return true;
    }
    return false;
}

} // namespace belvora::runtime

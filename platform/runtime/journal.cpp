#include "platform/runtime/journal.h"

#include "platform/runtime/file_system.h"

#include <cstring>
#include <limits>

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
    , usable_(recordSize > 0 && recordSize <= std::numeric_limits<std::uint32_t>::max() - headerSize - checksumSize)
{
}

void Journal::bind(const std::u16string& fileName)
{
    if (fileName.empty()) {
        path_.clear();
        return;
    }
#ifdef _WIN32
    path_ = fileName + u".jrn";
#else
    path_ = toUtf8(fileName) + ".jrn";
#endif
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

bool Journal::store(std::int64_t offset, const void* record)
{
    if (!usable_ || path_.empty() || offset < 0)
        return false;
    allocate();
    unsigned char* bytes = buffer_.get();
    std::memcpy(bytes, tag, sizeof tag);
    put32(bytes + 8, version);
    put32(bytes + 12, static_cast<std::uint32_t>(recordSize_));
    put64(bytes + 16, static_cast<std::uint64_t>(offset));
    std::memcpy(bytes + headerSize, record, recordSize_);
    put64(bytes + headerSize + recordSize_, checksum(bytes, headerSize + recordSize_));
    if (osWrite(bytes, size()))
        return true;
    // A part of a journal, or an older journal under the name, must not
    // outlive the write it does not describe.
    osRemove();
    return false;
}

Journal::Contents Journal::read()
{
    if (!usable_ || path_.empty())
        return Contents::Absent;
    std::size_t done = 0;
    if (!osRead(done))
        return Contents::Absent;
    const unsigned char* bytes = buffer_.get();
    if (done != size() || std::memcmp(bytes, tag, sizeof tag) != 0 || get32(bytes + 8) != version
        || get32(bytes + 12) != recordSize_
        || get64(bytes + headerSize + recordSize_) != checksum(bytes, headerSize + recordSize_))
        return Contents::Invalid;
    const std::uint64_t offset = get64(bytes + 16);
    if (offset % recordSize_ != 0 || offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Contents::Invalid;
    offset_ = static_cast<std::int64_t>(offset);
    return Contents::Whole;
}

void Journal::remove()
{
    if (!path_.empty())
        osRemove();
}

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Journals built byte by byte, for tests.

#include <cstdint>
#include <string>

// The bytes of a record file's journal, put together here by the layout in
// journal.h rather than by the code under test, so that the tests can leave
// behind what a killed write leaves and spoil any one part of it.

namespace belvora_test {

inline std::uint64_t fnv1a64(const std::string& bytes)
{
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    return hash;
}

inline std::string littleEndian(std::uint64_t value, int bytes)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

struct JournalBytes {
    std::string tag = "BelvJrnl";
    std::uint32_t version = 2;
    std::uint32_t recordSize = 0;
    std::uint64_t offset = 0;
    std::uint64_t fileLength = 0;
    std::string record;
    std::string oldRecord;

    // The checksum is of the parts above as they are.
    [[nodiscard]] std::string bytes() const
    {
        const std::string body = tag + littleEndian(version, 4) + littleEndian(recordSize, 4) + littleEndian(offset, 8)
            + littleEndian(fileLength, 8) + record + oldRecord;
        return body + littleEndian(fnv1a64(body), 8);
    }
};

// The journal a write of `record` at byte `offset` leaves when the file held
// `file` before it: the record it replaces is what `file` has there, 0 past
// its end.
inline std::string journalOf(std::uint64_t offset, const std::string& record, const std::string& file)
{
    JournalBytes journal;
    journal.recordSize = static_cast<std::uint32_t>(record.size());
    journal.offset = offset;
    journal.fileLength = file.size();
    journal.record = record;
    journal.oldRecord = offset < file.size() ? file.substr(offset, record.size()) : "";
    journal.oldRecord.resize(record.size(), '\0');
    return journal.bytes();
}

} // namespace belvora_test

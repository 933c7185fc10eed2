#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The redo journal of a record file: before a record is written in place, it
// is stored whole beside the file, under the file's name followed by ".jrn",
// and the journal is removed once the write is over. A write cut short by the
// process being killed leaves the journal, and the next open of the file
// writes the record again from it. Nothing is flushed to the disk: the
// journal guards against the process dying mid-write, not against the
// machine losing power.
//
// A journal holds, in this order, little-endian:
//   8 bytes   the tag "BelvJrnl"
//   4 bytes   the format's version, 1
//   4 bytes   the record size
//   8 bytes   the byte offset of the record in the file
//   N bytes   the record
//   8 bytes   FNV-1a 64 of everything before it
//
// Journal I/O is best effort: a journal that cannot be written, read or
// removed never fails anything, and nothing here touches the I/O status or
// the step seam.

namespace belvora::runtime {

class Journal {
public:
    static constexpr char tag[8] = { 'B', 'e', 'l', 'v', 'J', 'r', 'n', 'l' };
    static constexpr std::uint32_t version = 1;
    static constexpr std::size_t headerSize = 24;
    static constexpr std::size_t checksumSize = 8;

    enum class Contents {
        // No journal, or something under its name that is not a file that
        // can be read, or on Windows deleted: left alone.
        Absent,
        // A journal that is not whole or not of this file's records.
        Invalid,
        // A whole journal of one record; offset() and record() tell which.
        Whole,
    };

    explicit Journal(std::size_t recordSize);

    // The journal of the record file of this name.
    void bind(const std::u16string& fileName);

    // Stores the record about to be written at the byte offset. False when
    // no journal could be written; then none is left behind.
    bool store(std::int64_t offset, const void* record);

    // Reads the journal, and checks its tag, version, record size, length,
    // checksum and that its offset is a whole number of records.
    Contents read();
    [[nodiscard]] std::int64_t offset() const { return offset_; }
    // The record of the last read that found a whole journal.
    [[nodiscard]] const unsigned char* record() const { return buffer_.get() + headerSize; }

    // Removes the journal. A directory of its name, or a journal that cannot
    // be removed, stays.
    void remove();

    // The bytes of a whole journal of this record size.
    [[nodiscard]] std::size_t size() const { return headerSize + recordSize_ + checksumSize; }

    static std::uint64_t checksum(const unsigned char* bytes, std::size_t size);

private:
    // The operating system's part, in posix.cpp and windows.cpp.
    bool osWrite(const unsigned char* bytes, std::size_t size);
    // Reads up to a byte more than a whole journal into the buffer, made only
    // once there is a journal; false when there is nothing that can be read
    // as a file under the name.
    bool osRead(std::size_t& done);
    void osRemove();

    void allocate();

    std::size_t recordSize_;
    // A record size the format cannot hold turns the journal off.
    bool usable_;
    // One buffer for writing and reading, a byte longer than a journal so
    // that a longer file shows.
    std::unique_ptr<unsigned char[]> buffer_;
    std::int64_t offset_ = 0;
#ifdef _WIN32
    std::u16string path_;
#else
    std::string path_; // UTF-8
#endif
};

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test seam over the calls that change the disk.

#include <cstdint>
#include <functional>
#include <string_view>

// Test-only seam over the operating system's part of the record file and its
// journal: every call that changes what is on disk (an open that may create
// or empty a file, a write, a truncation, a flush of a file or of a folder,
// a removal) is handed to a listener after it succeeded, and flushes can be
// skipped as if the code had none. Production code never sets either; an
// idle seam costs one test per call.

namespace belvora::runtime {

enum class OsCallKind : std::uint8_t { Open, Write, Truncate, FlushFile, FlushFolder, Remove };

struct OsCall {
    OsCallKind kind = OsCallKind::Open;
    // The name as the call used it; for FlushFolder the folder's.
    std::string_view path {};
    // Open: whether the call may create the file, and whether it empties it.
    bool create = false;
    bool truncate = false;
    // Write: the byte offset; Truncate: the new length.
    std::int64_t offset = 0;
    // Write: the bytes written.
    std::string_view bytes {};
};

class OsTrace {
public:
    static void listen(std::function<void(const OsCall&)> listener);
    static void stop();
    [[nodiscard]] static bool listening() { return static_cast<bool>(listener_); }
    static void note(const OsCall& call);

    // Skips the flushes of files, of folders, or both, until called again.
    static void skipFlushes(bool files, bool folders);
    [[nodiscard]] static bool skipsFileFlushes() { return skipFiles_; }
    [[nodiscard]] static bool skipsFolderFlushes() { return skipFolders_; }

private:
    static std::function<void(const OsCall&)> listener_;
    static bool skipFiles_;
    static bool skipFolders_;
};

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared pieces of the fuzz targets: the invariant check, a private working
// folder, whole-file reads and writes, and a report sink that only records.

#include "data/prijava_gresaka.h"
#include "platform/runtime/utf16.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Stops the run with a crash that libFuzzer saves as a reproducer.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                    \
            __builtin_trap();                                                                                          \
        }                                                                                                              \
    } while (0)

namespace fuzz {

// Runs one input inside a private folder under the temporary directory, so
// that the relative data-file names land there. The folder is made on first
// use, once per process; it and the files named in `cleanup` go away at exit.
// The previous current directory comes back at the end of the run, so that
// libFuzzer's own relative paths keep working; after a crash it does not, so
// scripts give libFuzzer absolute paths.
class PrivateFolder {
public:
    explicit PrivateFolder(std::vector<std::string> cleanup)
    {
        previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        FUZZ_CHECK(previous_ >= 0);
        static const std::string& folder = make(std::move(cleanup));
        FUZZ_CHECK(::chdir(folder.c_str()) == 0);
    }
    ~PrivateFolder()
    {
        FUZZ_CHECK(::fchdir(previous_) == 0);
        ::close(previous_);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

private:
    static const std::string& make(std::vector<std::string> cleanup)
    {
        static std::string folder;
        static std::vector<std::string> files;
        files = std::move(cleanup);
        const char* base = std::getenv("TMPDIR");
        folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/belvora-fuzz-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            std::perror("belvora fuzz: private folder");
            std::abort();
        }
        std::atexit([] {
            for (const std::string& file : files)
                ::unlink((folder + "/" + file).c_str());
            ::rmdir(folder.c_str());
        });
        return folder;
    }

    int previous_ = -1;
};

inline void writeFile(const char* name, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(name, "wb");
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    FUZZ_CHECK(std::fclose(file) == 0);
}

inline std::vector<std::uint8_t> readFile(const char* name)
{
    std::vector<std::uint8_t> bytes;
    std::FILE* file = std::fopen(name, "rb");
    FUZZ_CHECK(file != nullptr);
    std::uint8_t chunk[8192];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    FUZZ_CHECK(std::ferror(file) == 0);
    std::fclose(file);
    return bytes;
}

// The input as little-endian UTF-16 units; an odd last byte is dropped.
inline std::u16string unitsOf(const std::uint8_t* data, std::size_t size)
{
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

using belvora::runtime::isHighSurrogate;
using belvora::runtime::isLowSurrogate;

struct Prijave : belvora::PrijavaGresaka {
    std::vector<std::pair<std::u16string, int>> primljene;
    void PrijaviGresku(const std::u16string& ime, int broj) override { primljene.emplace_back(ime, broj); }
};

} // namespace fuzz

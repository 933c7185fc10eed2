// SPDX-License-Identifier: GPL-3.0-or-later
// A data file too long for the memory there is: the load stops with the
// system's number for lack of memory and keeps the records read so far; it
// never crashes or hangs. Each load runs in a child process whose address
// space is limited, over a sparse file of a million records and more.
#include "data/baza_klijenata.h"
#include "data/fajlovi_poseta.h"
#include "data/zapisi.h"
#include "tests/data/prijave.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using belvora::Odrediste;

// Records kept in chunks allocated one at a time, as the lists keep them.
template <class Record> struct ChunkedRecords {
    static constexpr std::size_t perChunk = 64;
    std::vector<std::unique_ptr<Record[]>> chunks;
    std::size_t taken = 0;

    Odrediste<Record> sink()
    {
        return { [this] {
                    if (taken == chunks.size() * perChunk)
                        chunks.push_back(std::make_unique_for_overwrite<Record[]>(perChunk));
                    return std::span<Record>(chunks.back().get() + taken % perChunk, perChunk - taken % perChunk);
                },
            [this](Record&) { ++taken; } };
    }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underSanitizer = true;
#else
constexpr bool underSanitizer = false;
#endif
#else
constexpr bool underSanitizer = false;
#endif

class OutOfMemory : public ::testing::Test {
protected:
    belvora_test::CleanIoState clean_;
    belvora_test::TempFolder folder_;
};

TEST_F(OutOfMemory, ALoadLongerThanTheMemoryStopsWithTheSystemsNumberAndKeepsWhatItRead)
{
#ifdef _WIN32
    GTEST_SKIP() << "the address space of a child process is limited with setrlimit, which Windows does not have";
#else
    if (underSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
    struct Case {
        const char* file;
        std::int64_t recordSize;
        // Loads the file; returns the records taken.
        std::function<std::size_t(belvora_test::Prijave&)> load;
    };
    const Case cases[] = {
        { "Klijenti.kln", sizeof(belvora::TKlijent),
            [](belvora_test::Prijave& prijave) {
                belvora::BazaKlijenata baza(prijave);
                ChunkedRecords<belvora::TKlijent> records;
                if (baza.OtvoriBazu())
                    baza.CitajKlijente(records.sink());
                return records.taken;
            } },
        { "p1.kln", sizeof(belvora::TPoseta),
            [](belvora_test::Prijave& prijave) {
                ChunkedRecords<belvora::TPoseta> records;
                belvora::CitajFajlPoseta(u"p1.kln", prijave, records.sink());
                return records.taken;
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A million zero records, as a journal 4546 MiB into the clients
        // file would have left it; sparse.
        const std::int64_t records = std::int64_t { 1 } << 20;
        {
            const int fd = ::open(c.file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::ftruncate(fd, records * c.recordSize), 0) << std::strerror(errno);
            ::close(fd);
        }
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe[0]);
            // A hang ends the child, and the test sees the signal.
            ::alarm(60);
            rlimit limit {};
            ::getrlimit(RLIMIT_AS, &limit);
            long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            // Room for the load's whole reserve of 512 MiB and as much again
            // for records.
            limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE))
                + (std::size_t { 1024 } << 20);
            ::setrlimit(RLIMIT_AS, &limit);
            belvora_test::Prijave prijave;
            const std::size_t taken = c.load(prijave);
            std::string out = std::to_string(taken);
            for (const auto& [name, number] : prijave.lista)
                out += " " + name + ":" + std::to_string(number);
            const ssize_t written = ::write(pipe[1], out.data(), out.size());
            ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
        }
        ::close(pipe[1]);
        std::string out;
        char buffer[256];
        for (ssize_t n = 0; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::size_t space = out.find(' ');
        ASSERT_NE(space, std::string::npos) << out;
        const std::size_t taken = std::stoul(out.substr(0, space));
        std::cout << c.file << ": " << taken << " records loaded before memory ran out" << std::endl;
        EXPECT_GT(taken, 0U);
        EXPECT_LT(taken, static_cast<std::size_t>(records));
        EXPECT_EQ(out.substr(space + 1), std::string(c.file) + ":" + std::to_string(ENOMEM));
        std::remove(c.file);
    }
#endif
}

} // namespace

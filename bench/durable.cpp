// SPDX-License-Identifier: GPL-3.0-or-later
// The durable save: "Upis promena" of a client that owns its visits file,
// against a plain loop that makes the same write durable with nothing else:
// the journal of the record and the record it replaces written to a new file
// and flushed, the folder flushed, the record written in place and flushed,
// the journal removed and the folder flushed again. Both are timed by the
// wall clock, so that the waits for the disk count; the goal's ratio says
// what the save costs beyond what its durability needs.

#include "bench/durable.h"

#include "bench/window.h"
#include "data/zapisi.h"
#include "tests/support/window_parts.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace belvora::bench {

namespace {

NoMessageBoxes boxes;

double wallTime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The window is started for each repetition: one of 1,000 clients takes a
// few milliseconds, and it closes before the next benchmark starts.
void durableSave(benchmark::State& state, const GeneratedFolder& folder)
{
    auto started = startWindow(folder.exeFolder(), boxes);
    checkStarted(*started, folder);
    test::MainWindowParts window(*started);
    if (window.TekuciKlijent != 0)
        fail(QStringLiteral("client 0 is not the current client"));
    const TKlijent& record = window.ListaImena->record<TKlijent>(0);
    for (auto _ : state) {
        const double start = wallTime();
        window.UpisPromenaClick();
        settle();
        state.SetIterationTime(wallTime() - start);
    }
    if (record.Izmenjen != 0 || window.UpisPromena->isEnabled())
        fail(QStringLiteral("the durable save did not save"));
    started.reset();
    settle();
}

void durableSaveFloor(benchmark::State& state, const GeneratedFolder& folder)
{
    constexpr std::size_t size = sizeof(TKlijent);
    constexpr std::size_t journalSize = 32 + 2 * size + 8;
    const std::string data = folder.root + "baza";
    const std::string journal = data + "/floor.jrn";
    const int file = ::open(folder.clientsFile().c_str(), O_RDWR | O_CLOEXEC);
    const int dir = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0 || dir < 0)
        fail(QStringLiteral("the durable floor cannot open the data folder"));
    // Client 0, the one the window shows after start-up and saves.
    constexpr off_t offset = 0;
    std::vector<char> bytes(journalSize, '\0');
    char* old = bytes.data() + 32 + size;
    bool ok = true;
    for (auto _ : state) {
        const double start = wallTime();
        ok = ok && ::pread(file, old, size, offset) == static_cast<ssize_t>(size);
        const int j = ::open(journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        ok = ok && j >= 0 && ::write(j, bytes.data(), journalSize) == static_cast<ssize_t>(journalSize);
        ok = ok && ::fdatasync(j) == 0 && ::close(j) == 0 && ::fsync(dir) == 0;
        ok = ok && ::pwrite(file, old, size, offset) == static_cast<ssize_t>(size) && ::fdatasync(file) == 0;
        ok = ok && ::unlink(journal.c_str()) == 0 && ::fsync(dir) == 0;
        state.SetIterationTime(wallTime() - start);
    }
    ::close(dir);
    ::close(file);
    if (!ok)
        fail(QStringLiteral("the durable floor failed"));
}

} // namespace

void registerDurableBenchmarks(const std::vector<GeneratedFolder>& folders, int repetitions, bool quick)
{
    const GeneratedFolder& folder = folders.front();
    const int iterations = quick ? 2 : 50;
    struct Entry {
        const char* name;
        void (*body)(benchmark::State&, const GeneratedFolder&);
    };
    for (const Entry& entry :
        { Entry { "save_durable", durableSave }, Entry { "save_durable_floor", durableSaveFloor } }) {
        const std::string name = std::string(entry.name) + "/" + std::to_string(folder.clients);
        auto* benchmark = benchmark::RegisterBenchmark(
            name.c_str(), [body = entry.body, &folder](benchmark::State& state) { body(state, folder); });
        benchmark->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(iterations)->Repetitions(repetitions);
        if (repetitions > 1)
            benchmark->DisplayAggregatesOnly();
    }
}

} // namespace belvora::bench

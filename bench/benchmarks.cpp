// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks: the real window's operations over generated registers and
// the plain loops they are judged against.
#include "bench/benchmarks.h"

#include "app/tekst.h"
#include "bench/first_frame.h"
#include "bench/window.h"
#include "data/zapisi.h"
#include "platform/controls/list_box.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/upper_case.h"
#include "tests/support/window_parts.h"

#include <QTest>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace belvora::bench {

namespace {

// Every benchmark times its operation itself (manual time), so that the
// untimed part of an iteration (restoring the window, freeing what a floor
// built) stays out of the figures.
using Body = std::function<void(benchmark::State&, const GeneratedFolder&)>;

NoMessageBoxes boxes;

// The windows and the floors' records outlive one benchmark: start-up at
// 100,000 clients takes a second. Each folder has its own, so that the
// benchmarks can run in any order, their repetitions interleaved.
struct Shared {
    std::unique_ptr<TBelvoraF> window;
    std::optional<test::MainWindowParts> parts;
    // The clients file as the floors have it: `records` is also the memory
    // the start-up floor reads into, again in every repetition.
    std::unique_ptr<TKlijent[]> records;
    std::size_t recordCount = 0;
    std::vector<std::u16string> names;
    std::unique_ptr<TPoseta[]> visits; // the visits floor's memory
};
std::map<const GeneratedFolder*, Shared> shared;

// The window over the folder, which must also be the current directory:
// every window entered its own data folder when it was made.
test::MainWindowParts& windowOver(const GeneratedFolder& folder)
{
    Shared& own = shared[&folder];
    if (!own.window) {
        own.window = startWindow(folder.exeFolder(), boxes);
        checkStarted(*own.window, folder);
        own.parts.emplace(*own.window);
    }
    if (!runtime::setCurrentDirectory(own.parts->FolderPodataka()))
        fail(QStringLiteral("cannot enter the data folder"));
    return *own.parts;
}

// Selects one client, as a click in the list does, and shows it.
void showClient(test::MainWindowParts& window, int client)
{
    window.ListaImena->deselectAll();
    window.ListaImena->setEntrySelected(client, true);
    window.ListaImenaClick();
    settle();
    if (window.TekuciKlijent != client)
        fail(QStringLiteral("client %1 did not become the current client").arg(client));
}

int openForReading(const std::string& path, std::size_t& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info { };
    if (fd < 0 || ::fstat(fd, &info) != 0)
        fail(QStringLiteral("cannot read ") + QString::fromStdString(path));
    bytes = static_cast<std::size_t>(info.st_size);
    return fd;
}

void readExactly(int fd, void* into, std::size_t bytes)
{
    auto* at = static_cast<char*>(into);
    while (bytes > 0) {
        const ssize_t n = ::read(fd, at, bytes);
        if (n <= 0)
            fail(QStringLiteral("short read in a floor"));
        at += n;
        bytes -= static_cast<std::size_t>(n);
    }
}

// Memory for `count` records that is neither cleared nor constructed.
template <class Record> std::unique_ptr<Record[]> roomFor(std::size_t count)
{
    static_assert(std::is_trivially_default_constructible_v<Record> && std::is_trivially_copyable_v<Record>);
    return std::make_unique_for_overwrite<Record[]>(count);
}

template <std::size_t N> QString fieldText(const char16_t (&field)[N])
{
    const char16_t* end = std::find(field, field + N, u'\0');
    return QString::fromUtf16(field, end - field);
}

// The least that loading a record file into a list needs: the records read
// straight into `room` (memory the caller has, not cleared), a few hundred
// KiB at a time as the list reads them, and each entry's text made a QString
// while its block is still in the cache. `texts` is cleared and refilled.
template <class Record, std::size_t N>
void loadLeast(
    const std::string& path, Record* room, std::size_t count, char16_t (Record::*field)[N], std::vector<QString>& texts)
{
    std::size_t bytes = 0;
    const int fd = openForReading(path, bytes);
    if (bytes / sizeof(Record) != count)
        fail(QStringLiteral("a floor found %1 records, not %2").arg(bytes / sizeof(Record)).arg(count));
    texts.clear();
    texts.reserve(count);
    constexpr std::size_t block = std::max<std::size_t>(1, 262144 / sizeof(Record));
    for (std::size_t first = 0; first < count; first += block) {
        const std::size_t n = std::min(block, count - first);
        readExactly(fd, room + first, n * sizeof(Record));
        for (std::size_t i = first; i < first + n; ++i)
            texts.push_back(fieldText(room[i].*field));
    }
    ::close(fd);
}

// The clients file in memory and its names, for the floors. The memory is
// touched once here, so that no repetition of a floor pays for pages the
// process does not have yet: the window's repetitions reuse freed memory.
Shared& floorData(const GeneratedFolder& folder)
{
    Shared& own = shared[&folder];
    if (!own.records) {
        std::size_t bytes = 0;
        ::close(openForReading(folder.clientsFile(), bytes));
        own.recordCount = bytes / sizeof(TKlijent);
        own.records = roomFor<TKlijent>(own.recordCount);
        own.visits = roomFor<TPoseta>(VisitsOfBusyClient);
        std::vector<QString> texts;
        loadLeast(folder.clientsFile(), own.records.get(), own.recordCount, &TKlijent::ImeIPrezime, texts);
        loadLeast(folder.visitsFile(folder.busyClient), own.visits.get(), VisitsOfBusyClient, &TPoseta::Vreme, texts);
        for (std::size_t i = 0; i < own.recordCount; ++i)
            own.names.push_back(CitajTekst(own.records[i].ImeIPrezime));
    }
    return own;
}

// ------------------------------------------------------------ start-up

void startup(benchmark::State& state, const GeneratedFolder& folder)
{
    for (auto _ : state) {
        const double start = cpuTime();
        auto window = startWindow(folder.exeFolder(), boxes);
        state.SetIterationTime(cpuTime() - start);
        checkStarted(*window, folder);
        window.reset();
        settle();
    }
}

// The least start-up can do: read the clients file into memory and make
// every name a QString for the list.
void startupFloor(benchmark::State& state, const GeneratedFolder& folder)
{
    Shared& own = floorData(folder);
    std::vector<QString> names;
    for (auto _ : state) {
        const double start = cpuTime();
        std::vector<QString> fresh;
        loadLeast(folder.clientsFile(), own.records.get(), own.recordCount, &TKlijent::ImeIPrezime, fresh);
        state.SetIterationTime(cpuTime() - start);
        names = std::move(fresh);
        if (names.size() != static_cast<std::size_t>(folder.clients) || names.front() != folder.firstName)
            fail(QStringLiteral("the start-up floor read the wrong clients"));
    }
}

// ------------------------------------------------------------ clients

// One character typed into the name of client 0 (the list follows it), then
// taken back with Backspace; the figure is per keystroke.
void keystroke(benchmark::State& state, const GeneratedFolder& folder)
{
    test::MainWindowParts& window = windowOver(folder);
    showClient(window, 0);
    const QString name = window.ListaImena->entryText(0);
    QTest::keyClick(window.EdImeIPrezime, 'a');
    settle();
    const bool followed = window.ListaImena->entryText(0) == name + QLatin1Char('a');
    QTest::keyClick(window.EdImeIPrezime, Qt::Key_Backspace);
    settle();
    if (!followed || window.ListaImena->entryText(0) != name)
        fail(QStringLiteral("the client list did not follow the typed name"));

    for (auto _ : state) {
        const double start = cpuTime();
        QTest::keyClick(window.EdImeIPrezime, 'a');
        settle();
        QTest::keyClick(window.EdImeIPrezime, Qt::Key_Backspace);
        settle();
        state.SetIterationTime((cpuTime() - start) / 2);
    }
    // The name is as it was; the exit guard needs every client unmodified.
    window.ListaImena->record<TKlijent>(0).Izmenjen = 0;
    window.UpisPromena->setEnabled(false);
}

void showClientWithVisits(benchmark::State& state, const GeneratedFolder& folder)
{
    test::MainWindowParts& window = windowOver(folder);
    showClient(window, folder.shownClient);
    for (auto _ : state) {
        const double start = cpuTime();
        window.ListaImenaClick();
        settle();
        state.SetIterationTime(cpuTime() - start);
    }
    if (window.TekuciKlijent != folder.shownClient || window.ListaPoseta->count() != VisitsOfShownClient)
        fail(QStringLiteral("the client with visits was not shown"));
}

// Saving a client that owns a visits file writes its record and creates
// nothing.
void save(benchmark::State& state, const GeneratedFolder& folder)
{
    test::MainWindowParts& window = windowOver(folder);
    showClient(window, folder.shownClient);
    const TKlijent& record = window.ListaImena->record<TKlijent>(folder.shownClient);
    const QString ownFile = fieldText(record.FajlPoseta);
    for (auto _ : state) {
        const double start = cpuTime();
        window.UpisPromenaClick();
        settle();
        state.SetIterationTime(cpuTime() - start);
    }
    if (record.Izmenjen != 0 || window.UpisPromena->isEnabled() || fieldText(record.FajlPoseta) != ownFile)
        fail(QStringLiteral("the save did not keep the client's own visits file"));
}

void newClient(benchmark::State& state, const GeneratedFolder& folder)
{
    test::MainWindowParts& window = windowOver(folder);
    for (auto _ : state) {
        window.ListaImena->setEntrySelected(0, true);
        const double start = cpuTime();
        window.NovKlijentBClick();
        settle();
        state.SetIterationTime(cpuTime() - start);
        if (window.ListaImena->count() != folder.clients + 1 || window.TekuciKlijent != folder.clients
            || !window.ListaImena->isEntrySelected(folder.clients) || !window.EdImeIPrezime->text().isEmpty())
            fail(QStringLiteral("the new client was not appended and shown"));
        window.ListaImena->removeEntry(folder.clients);
        settle();
    }
    showClient(window, 0);
}

// ------------------------------------------------------------ exit guard

// Nothing is modified, so the guard lets the window close; any question it
// asked would end the run.
void exitGuard(benchmark::State& state, const GeneratedFolder& folder)
{
    test::MainWindowParts& window = windowOver(folder);
    for (auto _ : state) {
        const double start = cpuTime();
        const bool mayClose = window.FormCloseQuery();
        settle();
        state.SetIterationTime(cpuTime() - start);
        if (!mayClose)
            fail(QStringLiteral("the exit guard refused to close"));
    }
}

void exitGuardFloor(benchmark::State& state, const GeneratedFolder& folder)
{
    const TKlijent* records = floorData(folder).records.get();
    const std::size_t count = floorData(folder).recordCount;
    for (auto _ : state) {
        const double start = cpuTime();
        std::ptrdiff_t last = -1;
        for (std::size_t i = 0; i < count; ++i) {
            if (records[i].Izmenjen != 0)
                last = static_cast<std::ptrdiff_t>(i);
        }
        benchmark::DoNotOptimize(last);
        state.SetIterationTime(cpuTime() - start);
        if (last != -1)
            fail(QStringLiteral("a generated client is marked modified"));
    }
}

// ------------------------------------------------------------ search

void search(benchmark::State& state, const GeneratedFolder& folder)
{
    test::MainWindowParts& window = windowOver(folder);
    window.PageControl1->setActivePage(2);
    window.EdDeoImePre->setText(searchText());
    settle();
    for (auto _ : state) {
        const double start = cpuTime();
        window.IzlistajClick();
        settle();
        state.SetIterationTime(cpuTime() - start);
    }
    if (window.ListaPretrage->count() != folder.searchHits)
        fail(QStringLiteral("the search listed %1 names, not %2")
                 .arg(window.ListaPretrage->count())
                 .arg(folder.searchHits));
    window.ListaPretrage->clear();
    window.PageControl1->setActivePage(0);
    settle();
}

// Upper-cases every name into one reused buffer, as the window does.
void searchFloor(benchmark::State& state, const GeneratedFolder& folder)
{
    const std::vector<std::u16string>& names = floorData(folder).names;
    std::u16string upper;
    std::vector<std::size_t> hits;
    hits.reserve(names.size());
    for (auto _ : state) {
        const double start = cpuTime();
        hits.clear();
        const std::u16string wanted = runtime::toUpperKeepLength(KaoU16(searchText()));
        for (std::size_t i = 0; i < names.size(); ++i) {
            runtime::toUpperKeepLength(names[i], upper);
            if (upper.find(wanted) != std::u16string::npos)
                hits.push_back(i);
        }
        state.SetIterationTime(cpuTime() - start);
        if (hits.size() != static_cast<std::size_t>(folder.searchHits))
            fail(QStringLiteral("the search floor found %1 names").arg(hits.size()));
    }
}

// ------------------------------------------------------------ visits

// Each time from another client, as a user comes to the busy one.
void busyClientVisits(benchmark::State& state, const GeneratedFolder& folder)
{
    test::MainWindowParts& window = windowOver(folder);
    for (auto _ : state) {
        showClient(window, folder.shownClient);
        window.ListaImena->deselectAll();
        window.ListaImena->setEntrySelected(folder.busyClient, true);
        settle();
        const double start = cpuTime();
        window.ListaImenaClick();
        settle();
        state.SetIterationTime(cpuTime() - start);
        if (window.ListaPoseta->count() != VisitsOfBusyClient)
            fail(QStringLiteral("the busy client's visits were not listed"));
    }
    showClient(window, 0);
}

// The visits read into memory the floor keeps, as the list could keep its
// own between two clients, and a label made for each.
void busyClientVisitsFloor(benchmark::State& state, const GeneratedFolder& folder)
{
    TPoseta* room = floorData(folder).visits.get();
    std::vector<QString> labels;
    for (auto _ : state) {
        const double start = cpuTime();
        loadLeast(folder.visitsFile(folder.busyClient), room, VisitsOfBusyClient, &TPoseta::Vreme, labels);
        state.SetIterationTime(cpuTime() - start);
        if (labels.size() != static_cast<std::size_t>(VisitsOfBusyClient))
            fail(QStringLiteral("the visits floor read %1 visits").arg(labels.size()));
    }
}

struct Entry {
    const char* name;
    Body body;
    benchmark::TimeUnit unit;
    int iterations; // per repetition
    int iterationsFrom10k; // start-up at the larger sizes is long enough once
    // Start-up at 100,000 clients is judged in fresh processes instead
    // (main.cpp), unless that is the only size.
    bool atLargest = true;
};

} // namespace

FreshFloor startupFloorInFreshProcess(const std::string& clientsFile, int clients)
{
    const auto count = static_cast<std::size_t>(clients);
    const double start = wallTime();
    const double startCpu = cpuTime();
    // Fresh memory, populated in one step where the system offers it, as
    // the list populates its own.
    auto room = roomFor<TKlijent>(count);
    controls::detail::populate(room.get(), count * sizeof(TKlijent));
    std::vector<QString> names;
    loadLeast(clientsFile, room.get(), count, &TKlijent::ImeIPrezime, names);
    const FreshFloor seconds { wallTime() - start, cpuTime() - startCpu };
    benchmark::DoNotOptimize(names.data());
    return seconds;
}

void releaseShared()
{
    shared.clear();
    settle();
}

void registerBenchmarks(const std::vector<GeneratedFolder>& folders, int repetitions, bool quick)
{
    using benchmark::kMicrosecond;
    using benchmark::kMillisecond;
    const Entry entries[] = {
        { "startup", startup, kMillisecond, 5, 1, false },
        { "startup_floor", startupFloor, kMillisecond, 5, 1, false },
        { "keystroke", keystroke, kMicrosecond, 100, 100 },
        { "show_client", showClientWithVisits, kMicrosecond, 100, 100 },
        { "save", save, kMicrosecond, 100, 100 },
        { "new_client", newClient, kMicrosecond, 50, 50 },
        { "exit_guard", exitGuard, kMicrosecond, 20, 20 },
        { "exit_guard_floor", exitGuardFloor, kMicrosecond, 100, 100 },
        { "search", search, kMillisecond, 5, 5 },
        { "search_floor", searchFloor, kMillisecond, 5, 5 },
        { "visits", busyClientVisits, kMillisecond, 3, 3 },
        { "visits_floor", busyClientVisitsFloor, kMillisecond, 3, 3 },
    };
    // The same operation at every size one after the other, so that a flat
    // goal compares figures taken close together.
    for (const Entry& entry : entries) {
        for (const GeneratedFolder& folder : folders) {
            if (!entry.atLargest && folders.size() > 1 && folder.clients >= 100'000)
                continue;
            int iterations = folder.clients >= 10'000 ? entry.iterationsFrom10k : entry.iterations;
            if (quick)
                iterations = std::min(iterations, 2);
            const std::string name = std::string(entry.name) + "/" + std::to_string(folder.clients);
            auto* benchmark = benchmark::RegisterBenchmark(
                name.c_str(), [body = entry.body, &folder](benchmark::State& state) { body(state, folder); });
            benchmark->UseManualTime()->Unit(entry.unit)->Iterations(iterations)->Repetitions(repetitions);
            if (repetitions > 1)
                benchmark->DisplayAggregatesOnly();
        }
    }
}

} // namespace belvora::bench

// SPDX-License-Identifier: GPL-3.0-or-later
// Belvora's benchmarks: the real main window, offscreen, over generated data
// folders of 1,000, 10,000 and 100,000 clients; then the real program started
// as a process on an X server over folders of 0, 1,000 and 100,000 clients.
// After Google Benchmark's table and the first-frame figures come the goals,
// each a ratio of two medians measured in this run (the first-frame goals:
// the median of the ratios taken round by round).
//
//   belvora_bench [--quick] [--no-fail] [--clients <n>] [--x-display <name>]
//                 [--screen-reader-bus <address>] [Google Benchmark flags]
//
//   --quick        1,000 clients, one short pass, and the program started once
//                  on the empty folder: checks that everything runs and judges
//                  no goal.
//   --no-fail      print the goals but exit 0 even when one is missed.
//   --clients <n>  one folder of n clients instead (with --quick, a short
//                  pass over it: what a profiler needs).
//   --x-display    the X server (with a black root window, Xvfb -br) that the
//                  first-frame benchmark starts the programs on; without it
//                  that benchmark is left out.
//   --screen-reader-bus  a session bus whose accessibility bus has a screen
//                  reader's registry listening (scripts/bench.sh starts
//                  one): the screen reader's benchmarks run the program
//                  on the X server with its accessibility on over it.
//
// The Time column is the CPU time of the UI thread in the timed operation
// alone (manual time); the CPU column covers whole iterations, the untimed
// restoring of the window included. A floor is the least work the operation
// needs, written as a plain loop; a goal that comes out below 0.9 against its
// floor is marked "suspect floor": the floor then does more than it needs.
// The first-frame figures are wall-clock times of whole processes.
//
// Exit status: 0 when every goal is met, 1 when one is missed, 3 when a
// benchmark went wrong (a message box, a wrong result).
//
// Child processes of the benchmark:
//   --memory-probe <program folder> <clients>   start-up's peak memory.
//   --startup-probe <program folder> <clients>  start-up of the window, once,
//                                               in a fresh process.
//   --startup-floor <clients file> <clients>    the start-up floor, once, in a
//                                               fresh process.
//   --screen-reader-arrows <program folder> <clients>
//                                               arrowing through the client
//                                               list with a screen reader
//                                               listening, on the X server.

#include "bench/benchmarks.h"
#include "bench/durable.h"
#include "bench/first_frame.h"
#include "bench/generator.h"
#include "bench/screen_reader.h"
#include "bench/window.h"
#include "platform/runtime/file_system.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace belvora::bench;

namespace {

constexpr int LargeClients = 100'000;
constexpr double MiB = 1024.0 * 1024.0;

// Google Benchmark's table, plus the median of every benchmark in seconds
// (the single run's figure when there is one repetition).
class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter()
        : ConsoleReporter(OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed = true;
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single)
                seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    std::optional<double> get(const std::string& name) const
    {
        const auto found = seconds.find(name);
        return found == seconds.end() ? std::nullopt : std::optional(found->second);
    }

    std::map<std::string, double> seconds;
    bool failed = false;
};

// A goal compares the program with a floor, or (flat) with itself at 1,000
// clients, or (budget) with an allowance.
enum class Against { Floor, Flat, Budget };

struct Goal {
    const char* name;
    const char* measured;
    const char* floor; // or the same operation at 1,000 clients
    double limit;
    Against against = Against::Floor;
};

// startup_100k and the first-frame goals are taken from fresh processes,
// round by round, below.
const Goal goals[] = {
    { "keystroke_flat", "keystroke/100000", "keystroke/1000", 1.5, Against::Flat },
    { "show_client_flat", "show_client/100000", "show_client/1000", 1.5, Against::Flat },
    { "save_flat", "save/100000", "save/1000", 1.5, Against::Flat },
    { "new_client_flat", "new_client/100000", "new_client/1000", 1.5, Against::Flat },
    { "exit_guard_100k", "exit_guard/100000", "exit_guard_floor/100000", 3.0 },
    { "search_100k", "search/100000", "search_floor/100000", 2.0 },
    { "visits_10k", "visits/100000", "visits_floor/100000", 2.0 },
    { "save_durable", "save_durable/1000", "save_durable_floor/1000", 1.5 },
};
constexpr double MemoryLimit = 1.0;
constexpr double StartupLimit = 1.6;
constexpr double FirstFrameLimit = 1.75; // against the empty window
constexpr double FirstFrameLabelLimit = 1.4; // against the window with a label
constexpr double FirstFrameLargeLimit = 1.2;
// The first frame over 100,000 clients with a screen reader listening,
// against the same with accessibility off.
constexpr double FirstFrameScreenReaderLimit = 1.3;
// Arrowing through the client list with a screen reader listening: 100,000
// clients against 1,000.
constexpr double ScreenReaderArrowsLimit = 1.5;
// Rounds of the screen reader's arrows, each a fresh process at each size,
// and the presses in each.
constexpr int ScreenReaderRounds = 5;
constexpr int ScreenReaderArrows = 200;
// Fresh-process start-ups at 100,000 clients, after one that is not counted.
constexpr int StartupRounds = 11;
// First-frame rounds, after one that is not counted. A start takes a few
// dozen milliseconds and varies by several from one to the next; fifteen
// rounds keep the median steady from run to run.
constexpr int FirstFrameRounds = 15;
// Below this a ratio against a floor says more about the floor than about
// the program.
constexpr double SuspectBelow = 0.9;

// The child: start-up alone, then the peak resident memory on stdout.
int memoryProbe(const char* folder, int clients)
{
    NoMessageBoxes boxes;
    auto window = startWindow(belvora::runtime::fromUtf8(folder), boxes);
    settle();
    const auto* list = window->findChild<belvora::controls::ListBox*>(QStringLiteral("ListaImena"));
    if (list->count() != clients)
        fail(QStringLiteral("the memory probe listed %1 clients").arg(list->count()));
    std::printf("VmHWM %lld\n", peakResidentBytes());
    return 0;
}

// The child: start-up of the window, from its construction until its client
// list is painted, in the CPU time of the UI thread, on stdout. Its memory is
// fresh, as the program's is.
int startupProbe(const char* folder, int clients)
{
    NoMessageBoxes boxes;
    const double start = cpuTime();
    auto window = startWindow(belvora::runtime::fromUtf8(folder), boxes);
    const double seconds = cpuTime() - start;
    const auto* list = window->findChild<belvora::controls::ListBox*>(QStringLiteral("ListaImena"));
    if (list->count() != clients)
        fail(QStringLiteral("the start-up probe listed %1 clients").arg(list->count()));
    std::printf("%.9f\n", seconds);
    return 0;
}

// Runs the probe in a fresh process; the peak in bytes, or nothing.
std::optional<double> measureMemory(const GeneratedFolder& folder)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--memory-probe"), QString::fromStdString(folder.root), QString::number(folder.clients) });
    if (!child.waitForFinished(5 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    if (!output.startsWith(QStringLiteral("VmHWM ")))
        return std::nullopt;
    bool ok = false;
    const double bytes = output.mid(6).toDouble(&ok);
    return ok && bytes > 0 ? std::optional(bytes) : std::nullopt;
}

// The offscreen platform says this once per window it shows; it tells nothing
// about the program and would break up the table.
QtMessageHandler defaultMessages = nullptr;

void dropPlatformChatter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    defaultMessages(type, context, message);
}

// `spread` is the coefficient of variation of the ratios the goal is the
// median of, or negative when it is one figure.
void printGoal(const char* name, double ratio, double limit, Against against, bool& missed, double spread = -1)
{
    const bool met = ratio <= limit;
    const bool suspect = against == Against::Floor && ratio < SuspectBelow;
    char cv[32] = "";
    if (spread >= 0)
        std::snprintf(cv, sizeof cv, ", cv %.1f %%", spread * 100);
    std::printf("goal %s: %.2f (target <= %.2f)%s%s%s\n", name, ratio, limit, cv, met ? "" : " MISSED",
        suspect ? " suspect floor" : "");
    missed = missed || !met;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The coefficient of variation: the sample standard deviation over the mean;
// 0 for fewer than two values.
double variation(const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0;
    double sum = 0;
    for (const double value : values)
        sum += value;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    return mean > 0 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) / mean : 0;
}

// Runs this benchmark as a child with `arguments`; the numbers it prints, or
// nothing when it fails or prints fewer than `count` positive ones.
std::optional<std::vector<double>> childFigures(const QStringList& arguments, int count)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    std::vector<double> figures;
    for (const QString& word : QString::fromUtf8(child.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const double figure = word.trimmed().toDouble(&ok);
        if (!ok || figure <= 0)
            return std::nullopt;
        figures.push_back(figure);
    }
    return figures.size() == static_cast<std::size_t>(count) ? std::optional(figures) : std::nullopt;
}

// The start-up floor in a process of its own, as the program has one; its
// wall-clock and CPU seconds, or nothing.
std::optional<FreshFloor> startupFloorProcess(const GeneratedFolder& folder)
{
    const auto figures = childFigures({ QStringLiteral("--startup-floor"), QString::fromStdString(folder.clientsFile()),
                                          QString::number(folder.clients) },
        2);
    return figures ? std::optional(FreshFloor { (*figures)[0], (*figures)[1] }) : std::nullopt;
}

// The window's start-up in a process of its own; its CPU seconds, or nothing.
std::optional<double> startupProcess(const GeneratedFolder& folder)
{
    const auto figures = childFigures(
        { QStringLiteral("--startup-probe"), QString::fromStdString(folder.root), QString::number(folder.clients) }, 1);
    return figures ? std::optional(figures->front()) : std::nullopt;
}

// Arrowing through the client list with a screen reader listening, in a
// process of its own on the X server; the median CPU seconds of one press,
// or nothing.
std::optional<double> screenReaderArrowsProcess(
    const GeneratedFolder& folder, const std::string& display, const std::string& sessionBus, int arrows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const std::string& variable : screenReaderEnvironment(sessionBus, true)) {
        const std::size_t name = variable.find('=');
        environment.insert(
            QString::fromStdString(variable.substr(0, name)), QString::fromStdString(variable.substr(name + 1)));
    }
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--screen-reader-arrows"), QString::fromStdString(folder.root),
            QString::number(folder.clients), QString::number(arrows) });
    if (!child.waitForFinished(2 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    bool ok = false;
    const double seconds = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok && seconds > 0 ? std::optional(seconds) : std::nullopt;
}

// Seconds of every counted run of the fresh-process benchmarks, in round
// order, by name: "startup/<clients>" and "startup_floor/<clients>" (CPU
// time); "empty_window", "label_window", "program/<clients>", "floor/100000",
// "cold/100000", "cold_read/100000", "screen_reader_on/100000",
// "screen_reader_off/100000" (wall clock); "screen_reader_arrows/<clients>"
// (CPU time).
using Runs = std::map<std::string, std::vector<double>>;

// Start-up of the window and its floor, each in fresh processes, one after
// the other round after round: every repetition gets fresh memory, as the
// program does. The first round is not counted. False when a run went wrong.
bool runStartup(const GeneratedFolder& folder, int rounds, Runs& runs)
{
    const std::string window = std::string("startup/").append(std::to_string(folder.clients));
    const std::string floorName = std::string("startup_floor/").append(std::to_string(folder.clients));
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "bench: start-up in a fresh process, round %d of %d\n", round + 1, rounds);
        const std::optional<double> program = startupProcess(folder);
        const std::optional<FreshFloor> floor = startupFloorProcess(folder);
        if (!program || !floor)
            return false;
        if (round == 0 && rounds > 1)
            continue;
        runs[window].push_back(*program);
        runs[floorName].push_back(floor->cpu);
    }
    return true;
}

void printStartup(const Runs& runs, int clients, int counted)
{
    std::printf("\nstart-up in a fresh process: the window's construction until its client list is painted, CPU time "
                "of the UI thread, %d clients, median of %d\n",
        clients, counted);
    for (const auto& [what, name] :
        { std::pair { "the window", "startup/" }, { "the start-up floor", "startup_floor/" } }) {
        const auto found = runs.find(std::string(name).append(std::to_string(clients)));
        if (found != runs.end())
            std::printf(
                "  %-52s %8.1f ms  cv %5.1f %%\n", what, median(found->second) * 1e3, variation(found->second) * 100);
    }
}

// Arrowing with a screen reader listening, at 1,000 and 100,000 clients in
// turn, each round in fresh processes (a quick run: once, at its only
// size). False when a run went wrong.
bool runScreenReaderArrows(const std::vector<GeneratedFolder>& folders, const std::string& display,
    const std::string& sessionBus, bool quick, Runs& runs)
{
    std::vector<const GeneratedFolder*> sizes;
    for (const GeneratedFolder& folder : folders) {
        if (quick || folder.clients == 1'000 || folder.clients == LargeClients)
            sizes.push_back(&folder);
    }
    const int rounds = quick ? 1 : ScreenReaderRounds;
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "bench: arrowing with a screen reader listening, round %d of %d\n", round + 1, rounds);
        for (const GeneratedFolder* folder : sizes) {
            const std::optional<double> seconds =
                screenReaderArrowsProcess(*folder, display, sessionBus, quick ? 10 : ScreenReaderArrows);
            if (!seconds)
                return false;
            runs["screen_reader_arrows/" + std::to_string(folder->clients)].push_back(*seconds);
        }
    }
    return true;
}

void printScreenReaderArrows(const Runs& runs)
{
    std::printf("\nscreen reader: one Down or Up in the client list and what Orca asks about it, CPU time of the UI "
                "thread, median of the presses, median of the rounds\n");
    for (const auto& [name, seconds] : runs) {
        if (name.rfind("screen_reader_arrows/", 0) == 0)
            std::printf("  %-52s %8.1f us  cv %5.1f %%\n", (name.substr(21) + " clients").c_str(),
                median(seconds) * 1e6, variation(seconds) * 100);
    }
}

// The real program, copied into a folder of each size, and the empty Qt
// window, started in turn round after round on the X server, so that every
// median compares runs taken close together; at 100,000 clients also the
// start-up floor in a fresh process, and then start-up with the data files
// dropped from the page cache. False when a run went wrong.
bool runFirstFrame(const std::string& display, const std::string& parent, const std::vector<GeneratedFolder>& folders,
    bool quick, const std::string& sessionBus, Runs& runs)
{
    FirstFrameTimer timer(display);
    if (!timer.valid())
        return false;
    std::vector<GeneratedFolder> started { generateFolder(parent, 0) };
    for (const GeneratedFolder& folder : folders) {
        if (!quick && (folder.clients == 1'000 || folder.clients == LargeClients))
            started.push_back(folder);
    }
    for (const GeneratedFolder& folder : started) {
        std::filesystem::copy_file(
            BELVORA_PROGRAM, folder.root + "belvora", std::filesystem::copy_options::overwrite_existing);
    }
    const GeneratedFolder* large = started.back().clients == LargeClients ? &started.back() : nullptr;

    const auto record = [&](const std::string& name, std::optional<double> seconds) {
        if (seconds)
            runs[name].push_back(*seconds);
        return seconds.has_value();
    };
    // The first round of a full run warms the libraries and the font cache
    // and is not counted.
    const int rounds = quick ? 1 : FirstFrameRounds + 1;
    for (int round = 0; round < rounds; ++round) {
        std::fprintf(stderr, "bench: first frame, round %d of %d\n", round + 1, rounds);
        if (round == 1)
            runs.clear();
        if (!record("empty_window", timer.time(BELVORA_EMPTY_WINDOW, false)))
            return false;
        for (const GeneratedFolder& folder : started) {
            if (!record("program/" + std::to_string(folder.clients),
                    timer.time(folder.root + "belvora", folder.clients > 0)))
                return false;
        }
        if (!record("label_window", timer.time(BELVORA_LABEL_WINDOW, false)))
            return false;
        if (large) {
            const std::optional<FreshFloor> floor = startupFloorProcess(*large);
            if (!record("floor/100000", floor ? std::optional(floor->wall) : std::nullopt))
                return false;
        }
        // With a screen reader listening on the accessibility bus, and on
        // the same session with accessibility off.
        if (large && !sessionBus.empty()) {
            for (const bool on : { true, false }) {
                if (!record(on ? "screen_reader_on/100000" : "screen_reader_off/100000",
                        timer.time(large->root + "belvora", true, screenReaderEnvironment(sessionBus, on))))
                    return false;
            }
        }
    }
    if (large) {
        std::vector<std::string> dataFiles;
        for (const auto& entry : std::filesystem::directory_iterator(large->root + "baza"))
            dataFiles.push_back(entry.path().string());
        for (int round = 0; round < 3; ++round) {
            std::fprintf(stderr, "bench: cold page cache, round %d of 3\n", round + 1);
            for (const std::string& file : dataFiles)
                dropFromPageCache(file);
            if (!record("cold/100000", timer.time(large->root + "belvora", true)))
                return false;
            dropFromPageCache(large->clientsFile());
            runs["cold_read/100000"].push_back(readWithPlainLoop(large->clientsFile()));
        }
    }
    return true;
}

void printFirstFrame(const Runs& runs, bool quick)
{
    const auto show = [&](const char* what, const std::string& name) {
        const auto found = runs.find(name);
        if (found != runs.end())
            std::printf(
                "  %-52s %8.1f ms  cv %5.1f %%\n", what, median(found->second) * 1e3, variation(found->second) * 100);
    };
    std::printf("\nfirst frame: process start to the main window painted, wall clock, median of %d\n",
        quick ? 1 : FirstFrameRounds);
    show("an empty Qt window of the same size", "empty_window");
    show("the same window with one label in the program's font", "label_window");
    show("the program, 0 clients", "program/0");
    show("the program, 1,000 clients", "program/1000");
    show("the program, 100,000 clients", "program/100000");
    show("start-up floor, 100,000 clients, in a fresh process", "floor/100000");
    show("the program, 100,000 clients, a screen reader listening", "screen_reader_on/100000");
    show("the same, accessibility off", "screen_reader_off/100000");
    if (runs.count("cold/100000") > 0) {
        std::printf("cold page cache (data files dropped first), 100,000 clients, median of 3\n");
        show("the program to its first frame", "cold/100000");
        show("reading the clients file with a plain loop", "cold_read/100000");
    }
}

} // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    bool noFail = false;
    const char* probeFolder = nullptr;
    int probeClients = 0;
    bool startupProbeRun = false;
    int onlyClients = 0;
    std::string display;
    std::string sessionBus;
    const char* arrowsFolder = nullptr;
    int arrowsClients = 0;
    int arrows = 0;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--no-fail") == 0)
            noFail = true;
        else if (std::strcmp(argv[i], "--memory-probe") == 0 && i + 2 < argc) {
            probeFolder = argv[++i];
            probeClients = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--startup-probe") == 0 && i + 2 < argc) {
            probeFolder = argv[++i];
            probeClients = std::atoi(argv[++i]);
            startupProbeRun = true;
        } else if (std::strcmp(argv[i], "--clients") == 0 && i + 1 < argc) {
            onlyClients = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--x-display") == 0 && i + 1 < argc) {
            display = argv[++i];
        } else if (std::strcmp(argv[i], "--screen-reader-bus") == 0 && i + 1 < argc) {
            sessionBus = argv[++i];
        } else if (std::strcmp(argv[i], "--screen-reader-arrows") == 0 && i + 3 < argc) {
            arrowsFolder = argv[++i];
            arrowsClients = std::atoi(argv[++i]);
            arrows = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--startup-floor") == 0 && i + 2 < argc) {
            // Before Qt starts: nothing but the floor runs in this process.
            const FreshFloor floor = startupFloorInFreshProcess(argv[i + 1], std::atoi(argv[i + 2]));
            std::printf("%.9f %.9f\n", floor.wall, floor.cpu);
            return 0;
        } else
            rest.push_back(argv[i]);
    }

    // The screen reader's probe runs on the X server its parent gave it.
    if (!arrowsFolder)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultMessages = qInstallMessageHandler(dropPlatformChatter);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setKeyboardInputInterval(500);
    if (arrowsFolder)
        return screenReaderArrowsProbe(arrowsFolder, arrowsClients, arrows);

    if (probeFolder)
        return startupProbeRun ? startupProbe(probeFolder, probeClients) : memoryProbe(probeFolder, probeClients);

    // A page the process touches for the first time costs tens of
    // microseconds on some virtual machines, far more than the work on it.
    // Memory freed here stays with the process and large blocks come from
    // the same heap, so that every repetition, the window's and the floor's
    // alike, works in memory the process already has. The memory probe runs
    // with the allocator's defaults.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());

    int benchArgc = static_cast<int>(rest.size());
    benchmark::Initialize(&benchArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, rest.data()))
        return 2;

    const std::filesystem::path startFolder = std::filesystem::current_path();
    QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/belvora-bench-XXXXXX"));
    if (!temporary.isValid()) {
        std::fprintf(stderr, "bench: cannot create a temporary folder\n");
        return 3;
    }
    // The window enters its data folder; leave it before removing it.
    const auto cleanUp = [&] {
        std::filesystem::current_path(startFolder);
        temporary.remove();
    };
    setCleanup(cleanUp);

    std::vector<int> sizes { 1'000, 10'000, LargeClients };
    if (onlyClients > 0)
        sizes = { onlyClients };
    else if (quick)
        sizes = { 1'000 };
    std::vector<GeneratedFolder> folders;
    for (const int clients : sizes) {
        std::fprintf(stderr, "bench: writing %d clients\n", clients);
        try {
            folders.push_back(generateFolder(temporary.path().toStdString(), clients));
            const GeneratedFolder& folder = folders.back();
            warmPageCache(folder.clientsFile());
            for (const int client : { 0, folder.shownClient, folder.busyClient })
                warmPageCache(folder.visitsFile(client));
        } catch (const std::exception& error) {
            fail(QString::fromLocal8Bit(error.what()));
        }
    }

    registerBenchmarks(folders, quick ? 1 : 5, quick);
    registerDurableBenchmarks(folders, quick ? 1 : 5, quick);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    releaseShared();

    const GeneratedFolder& largest = folders.back();
    const std::optional<double> peak = measureMemory(largest);
    const double clientsFile = static_cast<double>(std::filesystem::file_size(largest.clientsFile()));
    std::printf("\nmemory: peak resident %.1f MiB after start-up with %d clients; clients file %.1f MiB\n",
        peak ? *peak / MiB : NAN, largest.clients, clientsFile / MiB);

    // At 100,000 clients in a full run; once at the only size in a quick one.
    Runs fresh;
    bool freshRan = true;
    const int startupRounds = quick ? 1 : StartupRounds + 1;
    if (quick || largest.clients == LargeClients) {
        freshRan = runStartup(largest, startupRounds, fresh);
        printStartup(fresh, largest.clients, quick ? 1 : StartupRounds);
    }

    Runs screenReader;
    bool screenReaderRan = true;
    if (!display.empty() && !sessionBus.empty()) {
        screenReaderRan = runScreenReaderArrows(folders, display, sessionBus, quick, screenReader);
        printScreenReaderArrows(screenReader);
    }

    Runs firstFrame;
    bool firstFrameRan = true;
    if (!display.empty()) {
        try {
            firstFrameRan =
                runFirstFrame(display, temporary.path().toStdString(), folders, quick, sessionBus, firstFrame);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "bench: %s\n", error.what());
            firstFrameRan = false;
        }
        printFirstFrame(firstFrame, quick);
    }
    cleanUp();

    if (reporter.failed || !peak || !freshRan || !firstFrameRan || !screenReaderRan) {
        std::printf("a benchmark failed\n");
        return 3;
    }

    bool missed = false;
    if (quick) {
        for (const Goal& goal : goals)
            std::printf("goal %s: not judged (quick run)\n", goal.name);
        for (const char* name : { "startup_100k", "memory_100k", "first_frame_0", "first_frame_0_label",
                 "first_frame_100k", "screen_reader_arrows_flat", "first_frame_100k_screen_reader" })
            std::printf("goal %s: not judged (quick run)\n", name);
    } else {
        for (const Goal& goal : goals) {
            const auto measured = reporter.get(goal.measured);
            const auto floor = reporter.get(goal.floor);
            if (measured && floor && *floor > 0)
                printGoal(goal.name, *measured / *floor, goal.limit, goal.against, missed);
            else
                std::printf("goal %s: not measured\n", goal.name);
        }
        if (largest.clients == LargeClients)
            printGoal("memory_100k", *peak / (clientsFile + 80 * MiB), MemoryLimit, Against::Budget, missed);
        else
            std::printf("goal memory_100k: not measured\n");
        // Each ratio is taken within one round, whose runs came one after the
        // other, and the goal is the median over the rounds.
        // The goal's line also gives the coefficient of variation of the
        // rounds' ratios.
        const auto roundByRound = [&](const Runs& runs, const char* goal, double limit, auto ratio,
                                      std::initializer_list<const char*> names, Against against = Against::Floor) {
            std::vector<double> ratios;
            for (std::size_t round = 0;; ++round) {
                std::map<std::string, double> figures;
                for (const char* name : names) {
                    const auto found = runs.find(name);
                    if (found != runs.end() && round < found->second.size())
                        figures[name] = found->second[round];
                }
                if (figures.size() < names.size())
                    break;
                ratios.push_back(ratio(figures));
            }
            if (ratios.empty())
                std::printf("goal %s: not measured\n", goal);
            else
                printGoal(goal, median(ratios), limit, against, missed, variation(ratios));
        };
        roundByRound(fresh, "startup_100k", StartupLimit,
            [](auto& f) { return f["startup/100000"] / f["startup_floor/100000"]; },
            { "startup/100000", "startup_floor/100000" });
        roundByRound(firstFrame, "first_frame_0", FirstFrameLimit,
            [](auto& f) { return f["program/0"] / f["empty_window"]; }, { "program/0", "empty_window" });
        roundByRound(firstFrame, "first_frame_0_label", FirstFrameLabelLimit,
            [](auto& f) { return f["program/0"] / f["label_window"]; }, { "program/0", "label_window" });
        roundByRound(firstFrame, "first_frame_100k", FirstFrameLargeLimit,
            [](auto& f) { return (f["program/100000"] - f["program/0"]) / f["floor/100000"]; },
            { "program/100000", "program/0", "floor/100000" });
        // Each round's two sizes ran one after the other; without the
        // screen reader's bus neither goal is measured.
        roundByRound(
            screenReader, "screen_reader_arrows_flat", ScreenReaderArrowsLimit,
            [](auto& f) { return f["screen_reader_arrows/100000"] / f["screen_reader_arrows/1000"]; },
            { "screen_reader_arrows/100000", "screen_reader_arrows/1000" }, Against::Flat);
        roundByRound(
            firstFrame, "first_frame_100k_screen_reader", FirstFrameScreenReaderLimit,
            [](auto& f) { return f["screen_reader_on/100000"] / f["screen_reader_off/100000"]; },
            { "screen_reader_on/100000", "screen_reader_off/100000" }, Against::Budget);
    }
    return missed && !noFail ? 1 : 0;
}

// Belvora's benchmarks: the real main window, offscreen, over generated data
// folders of 1,000, 10,000 and 100,000 clients. After Google Benchmark's
// table come the goals, each a ratio of two medians measured in this run.
//
//   belvora_bench [--quick] [--no-fail] [--clients <n>] [Google Benchmark flags]
//
//   --quick        1,000 clients, one short pass: checks that everything runs
//                  and judges no goal.
//   --no-fail      print the goals but exit 0 even when one is missed.
//   --clients <n>  one folder of n clients instead (with --quick, a short
//                  pass over it: what a profiler needs).
//
// The Time column is the CPU time of the UI thread in the timed operation
// alone (manual time); the CPU column covers whole iterations, the untimed
// restoring of the window included. A floor is the least work the operation
// needs, written as a plain loop.
//
// Exit status: 0 when every goal is met, 1 when one is missed, 3 when a
// benchmark went wrong (a message box, a wrong result).
//
// `--memory-probe <program folder> <clients>` is the child process that
// measures start-up's peak memory on its own.

#include "bench/benchmarks.h"
#include "bench/durable.h"
#include "bench/generator.h"
#include "bench/window.h"
#include "platform/runtime/file_system.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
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

struct Goal {
    const char* name;
    const char* measured;
    const char* floor; // or the same operation at 1,000 clients
    double limit;
};

const Goal goals[] = {
    { "startup_100k", "startup/100000", "startup_floor/100000", 2.0 },
    { "keystroke_flat", "keystroke/100000", "keystroke/1000", 1.5 },
    { "show_client_flat", "show_client/100000", "show_client/1000", 1.5 },
    { "save_flat", "save/100000", "save/1000", 1.5 },
    { "new_client_flat", "new_client/100000", "new_client/1000", 1.5 },
    { "exit_guard_100k", "exit_guard/100000", "exit_guard_floor/100000", 3.0 },
    { "search_100k", "search/100000", "search_floor/100000", 2.0 },
    { "visits_10k", "visits/100000", "visits_floor/100000", 2.0 },
    { "save_durable", "save_durable/1000", "save_durable_floor/1000", 1.5 },
};
constexpr double MemoryLimit = 1.0;

// The child: start-up alone, then the peak resident memory on stdout.
int memoryProbe(const char* folder, int clients)
{
    NoMessageBoxes boxes;
    auto window = startWindow(belvora::runtime::fromUtf8(folder), boxes);
    settle();
    if (window->ListaImena->count() != clients)
        fail(QStringLiteral("the memory probe listed %1 clients").arg(window->ListaImena->count()));
    std::printf("VmHWM %lld\n", peakResidentBytes());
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

void printGoal(const char* name, double ratio, double limit, bool& missed)
{
    const bool met = ratio <= limit;
    std::printf("goal %s: %.2f (target <= %.1f)%s\n", name, ratio, limit, met ? "" : " MISSED");
    missed = missed || !met;
}

} // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    bool noFail = false;
    const char* probeFolder = nullptr;
    int probeClients = 0;
    int onlyClients = 0;
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--no-fail") == 0)
            noFail = true;
        else if (std::strcmp(argv[i], "--memory-probe") == 0 && i + 2 < argc) {
            probeFolder = argv[++i];
            probeClients = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--clients") == 0 && i + 1 < argc) {
            onlyClients = std::atoi(argv[++i]);
        } else
            rest.push_back(argv[i]);
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultMessages = qInstallMessageHandler(dropPlatformChatter);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setKeyboardInputInterval(500);

    if (probeFolder)
        return memoryProbe(probeFolder, probeClients);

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
    cleanUp();

    if (reporter.failed || !peak) {
        std::printf("a benchmark failed\n");
        return 3;
    }

    bool missed = false;
    if (quick) {
        for (const Goal& goal : goals)
            std::printf("goal %s: not judged (quick run)\n", goal.name);
        std::printf("goal memory_100k: not judged (quick run)\n");
    } else {
        for (const Goal& goal : goals) {
            const auto measured = reporter.get(goal.measured);
            const auto floor = reporter.get(goal.floor);
            if (measured && floor && *floor > 0)
                printGoal(goal.name, *measured / *floor, goal.limit, missed);
            else
                std::printf("goal %s: not measured\n", goal.name);
        }
        if (largest.clients == LargeClients)
            printGoal("memory_100k", *peak / (clientsFile + 80 * MiB), MemoryLimit, missed);
        else
            std::printf("goal memory_100k: not measured\n");
    }
    return missed && !noFail ? 1 : 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The random walk through the real main window (walk.h): a walk from a seed
// that is new each run unless BELVORA_WALK_SEED names one, and the shrunk
// walks of faults it found, replayed as fixed cases.
#include "tests/app/walk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace belvora::test::walk {
namespace {

std::uint64_t seedFromEnvironment()
{
    if (const char* s = std::getenv("BELVORA_WALK_SEED"); s != nullptr && *s != '\0')
        return std::strtoull(s, nullptr, 10);
    return std::random_device {}()
        ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

int stepsFromEnvironment(int standard)
{
    if (const char* s = std::getenv("BELVORA_WALK_STEPS"); s != nullptr && *s != '\0')
        return std::atoi(s);
    return standard;
}

// Replays `steps` over a fresh register; the outcome and the steps as taken.
Outcome replay(const std::vector<Step>& steps, std::vector<Step>& taken, const std::string& leftOut = {})
{
    Walk w;
    w.leaveOut(leftOut);
    taken.clear();
    return w.run(&steps, 0, 0, taken);
}

// Drops steps while the walk still fails the same way (delta debugging),
// within `budget` replays and `seconds`.
std::vector<Step> shrink(std::vector<Step> steps, const std::string& kind, int budget, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const auto left = [&] { return budget > 0 && std::chrono::steady_clock::now() < until; };
    std::size_t parts = 2;
    while (steps.size() >= 2 && left()) {
        const std::size_t chunk = (steps.size() + parts - 1) / parts;
        bool dropped = false;
        for (std::size_t from = 0; from < steps.size() && left(); from += chunk) {
            std::vector<Step> candidate(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(from));
            candidate.insert(candidate.end(),
                steps.begin() + static_cast<std::ptrdiff_t>(std::min(steps.size(), from + chunk)), steps.end());
            std::vector<Step> taken;
            --budget;
            const Outcome o = replay(candidate, taken);
            if (o.failed() && o.kind() == kind) {
                steps = taken;
                parts = std::max<std::size_t>(parts - 1, 2);
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            if (parts >= steps.size())
                break;
            parts = std::min(steps.size(), parts * 2);
        }
    }
    // Then each step's fault and answers, where the walk fails without them.
    for (std::size_t i = 0; i < steps.size() && left(); ++i) {
        for (int what = 0; what < 2 && left(); ++what) {
            std::vector<Step> candidate = steps;
            if (what == 0 && candidate[i].fault != Fault::None) {
                candidate[i].fault = Fault::None;
                candidate[i].faultArg = 0;
            } else if (what == 1 && !candidate[i].answers.empty())
                candidate[i].answers.clear();
            else
                continue;
            std::vector<Step> taken;
            --budget;
            const Outcome o = replay(candidate, taken);
            if (o.failed() && o.kind() == kind && taken.size() == steps.size())
                steps = taken;
        }
    }
    return steps;
}

TEST(Walk, RandomStepsKeepTheWindowAndTheFilesInAgreement)
{
    const std::uint64_t seed = seedFromEnvironment();
    // About 50 s under the sanitizers, most of it waiting for the pressed
    // buttons' animations; fewer under Wine, inside its tests' time limit.
#ifdef _WIN32
    const int length = stepsFromEnvironment(1000);
#else
    const int length = stepsFromEnvironment(3000);
#endif
    const char* without = std::getenv("BELVORA_WALK_WITHOUT");
    std::printf("walk: BELVORA_WALK_SEED=%llu BELVORA_WALK_STEPS=%d%s%s on the %s platform\n",
        static_cast<unsigned long long>(seed), length, without != nullptr ? " BELVORA_WALK_WITHOUT=" : "",
        without != nullptr ? without : "", qPrintable(QGuiApplication::platformName()));
    std::fflush(stdout);
    std::vector<Step> taken;
    Outcome o;
    {
        Walk w;
        if (without != nullptr)
            w.leaveOut(without);
        o = w.run(nullptr, seed, length, taken);
        for (const auto& [what, times] : w.reached())
            std::printf("walk: reached %dx %s\n", times, what.c_str());
    }
    if (!o.failed())
        return;
    std::printf("walk: seed %llu failed at step %d of %zu: %s\n", static_cast<unsigned long long>(seed), o.step,
        taken.size(), o.failure.c_str());
    std::fflush(stdout);
    const std::vector<Step> shrunk = shrink(taken, o.kind(), 400, 40);
    std::vector<Step> again;
    const Outcome last = replay(shrunk, again);
    ADD_FAILURE() << "walk from BELVORA_WALK_SEED=" << seed << " failed at step " << o.step << ": " << o.failure
                  << "\nshrunk to " << shrunk.size() << " steps, which fail with: " << last.failure
                  << "\nas a fixed case:\nconst std::vector<Step> steps = {\n"
                  << table(shrunk) << "};";
}

} // namespace
} // namespace belvora::test::walk

// The walks of faults the walk found, shrunk, replayed as fixed cases. Each
// fails on the code from before its mend, with what the walk said then.
namespace belvora::test::walk {
namespace {

void expectPasses(const std::vector<Step>& steps)
{
    std::vector<Step> taken;
    const Outcome o = replay(steps, taken);
    EXPECT_FALSE(o.failed()) << "failed at step " << o.step << ": " << o.failure;
}

// "select: Assistive choice of client 1 left client 0 current": the name
// typed into leaves Ana unselected, and Bora selected through the
// accessibility interface stays on the screen while Ana stays current.
TEST(WalkRegression, AnAssistiveSelectionOfAClientMakesItCurrent)
{
    expectPasses({
        { Act::Edit, Path::Mouse, 0, Fault::None, 0, "" },
        { Act::Client, Path::Assistive, 1, Fault::None, 0, "" },
    });
}

// The warning closed with Enter, then "Nova" clicked again, twice: each
// click must bring the warning again. Offscreen this passes on the code
// from before its mend: the fault is not seen there (nor on Xvfb with
// real X input); the case keeps the sequence.
TEST(WalkRegression, NovaAnswersAfterEnterClosedItsWarning)
{
    expectPasses({
        { Act::Edit, Path::Mouse, 1, Fault::None, 0, "" },
        { Act::Page, Path::Mouse, 1, Fault::None, 0, "" },
        { Act::Nova, Path::Mouse, 0, Fault::None, 0, "enter" },
        { Act::Nova, Path::Mouse, 0, Fault::None, 0, "enter" },
        { Act::Nova, Path::Mouse, 0, Fault::None, 0, "b0" },
    });
}

// "select: Assistive search result "Bora Borić" left client 0 selected
// wrong": a search result chosen through the accessibility interface does
// not select its clients in the client list.
TEST(WalkRegression, AnAssistiveSelectionOfASearchResultSelectsItsClients)
{
    expectPasses({
        { Act::Page, Path::Key, 2, Fault::None, 0, "" },
        { Act::Search, Path::Key, 1, Fault::None, 0, "" },
        { Act::Result, Path::Assistive, 5, Fault::None, 0, "" },
    });
}

// "select: Assistive choice of visit 0 does not show its text".
TEST(WalkRegression, AnAssistiveSelectionOfAVisitShowsItsText)
{
    expectPasses({
        { Act::Page, Path::Key, 1, Fault::None, 0, "" },
        { Act::Visit, Path::Assistive, 0, Fault::None, 0, "" },
    });
}

// "modal: axselect3 under a modal window changed the window or the
// files": with the visit editor open, a selection in the client list
// through the accessibility interface is taken.
TEST(WalkRegression, AnAssistiveSelectionUnderTheEditorIsRefused)
{
    expectPasses({
        { Act::Page, Path::Mouse, 1, Fault::None, 0, "" },
        { Act::Izmene, Path::Mouse, 1, Fault::None, 0, "axselect3 presssnimi" },
    });
}

// "screen: under a modal window, the note input shows "-x", the record
// holds """: text inserted through the accessibility interface while the
// editor is open is shown and not recorded.
TEST(WalkRegression, AnAssistiveTextChangeUnderTheEditorIsRefusedOrRecorded)
{
    expectPasses({
        { Act::Page, Path::Assistive, 1, Fault::None, 0, "" },
        { Act::Nova, Path::Assistive, 5, Fault::None, 0, "axtext3 typetext close" },
    });
}

// "select: a click on client 1 left client 2 current" (seed 5359178157592,
// shrunk): the list held a scroll to the top with client 1 above the view,
// and the walk brought it into view with the view's own scrollTo, which the
// hold refuses, so its click landed above the entries. The walk now scrolls
// with the scroll bar, as the user does, which ends the hold.
TEST(WalkRegression, AClickOnAClientMakesItCurrent)
{
    expectPasses({
        { Act::Edit, Path::Mouse, 4, Fault::ReadStops, 1, "" },
        { Act::NovKlijent, Path::Key, 2, Fault::None, 0, "" },
        { Act::Upis, Path::Mouse, 5, Fault::None, 0, "" },
        { Act::Page, Path::Key, 4, Fault::None, 0, "" },
        { Act::Client, Path::Mouse, 4, Fault::ReadStops, 1, "" },
        { Act::Edit, Path::Assistive, 4, Fault::None, 0, "" },
        { Act::ClientKey, Path::Key, 2, Fault::None, 0, "" },
        { Act::ClientKey, Path::Assistive, 4, Fault::None, 0, "" },
        { Act::Edit, Path::Assistive, 0, Fault::None, 0, "" },
        { Act::Stray, Path::Mouse, 4, Fault::None, 0, "" },
        { Act::NovKlijent, Path::Assistive, 0, Fault::None, 0, "" },
        { Act::NovKlijent, Path::Key, 0, Fault::None, 0, "" },
        { Act::NovKlijent, Path::Key, 1, Fault::None, 0, "" },
        { Act::ClientKey, Path::Assistive, 3, Fault::None, 0, "" },
        { Act::Upis, Path::Assistive, 4, Fault::None, 0, "" },
        { Act::Upis, Path::Assistive, 5, Fault::DiskFull, 1, "" },
        { Act::Edit, Path::Key, 5, Fault::None, 0, "" },
        { Act::ClientKey, Path::Key, 4, Fault::None, 0, "" },
        { Act::NovKlijent, Path::Mouse, 3, Fault::ReadStops, 2, "" },
        { Act::TypeAhead, Path::Key, 5, Fault::None, 0, "" },
        { Act::TypeAhead, Path::Mouse, 1, Fault::ReadStops, 2, "" },
        { Act::Page, Path::Mouse, 2, Fault::None, 0, "" },
        { Act::Stray, Path::Mouse, 4, Fault::None, 0, "" },
        { Act::Result, Path::Mouse, 4, Fault::None, 0, "" },
        { Act::TypeAhead, Path::Key, 5, Fault::None, 0, "" },
        { Act::Result, Path::Key, 0, Fault::None, 0, "" },
        { Act::Search, Path::Key, 4, Fault::None, 0, "" },
        { Act::TypeAhead, Path::Assistive, 5, Fault::None, 0, "" },
        { Act::TypeAhead, Path::Mouse, 1, Fault::None, 0, "" },
        { Act::Page, Path::Assistive, 1, Fault::None, 0, "" },
        { Act::Visit, Path::Mouse, 3, Fault::ReadStops, 1, "" },
        { Act::Client, Path::Key, 1, Fault::None, 0, "" },
        { Act::Result, Path::Mouse, 1, Fault::TornWrite, 4010, "" },
        { Act::Client, Path::Key, 1, Fault::None, 0, "" },
        { Act::Client, Path::Assistive, 0, Fault::None, 0, "" },
        { Act::Client, Path::Assistive, 0, Fault::None, 0, "" },
        { Act::Page, Path::Key, 0, Fault::None, 0, "" },
        { Act::Page, Path::Key, 2, Fault::None, 0, "" },
        { Act::TypeAhead, Path::Key, 0, Fault::None, 0, "" },
        { Act::Client, Path::Mouse, 2, Fault::DiskFull, 2, "" },
        { Act::Result, Path::Key, 4, Fault::None, 0, "" },
        { Act::Stray, Path::Mouse, 2, Fault::None, 0, "" },
        { Act::ClientKey, Path::Assistive, 4, Fault::None, 0, "" },
        { Act::Result, Path::Mouse, 3, Fault::TornWrite, 1587, "" },
        { Act::Stray, Path::Key, 0, Fault::DiskFull, 2, "" },
        { Act::Search, Path::Assistive, 5, Fault::WriteFails, 1, "" },
        { Act::Search, Path::Mouse, 1, Fault::None, 0, "" },
        { Act::Client, Path::Mouse, 1, Fault::None, 0, "" },
    });
}

} // namespace
} // namespace belvora::test::walk

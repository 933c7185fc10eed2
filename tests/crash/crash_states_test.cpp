// SPDX-License-Identifier: GPL-3.0-or-later
// Every disk state a crash can leave, for each kind of write: the calls each
// write makes are recorded, every state the file system may keep after a
// crash at any point of them is built (crash_model.h), and on each the next
// start's recovery runs: the clients file is opened and read and every visits
// file a client names is loaded, which finishes or drops what a journal
// holds. Then every file must hold the records it held before the write under
// way or after it, every write that had returned must be there, and nothing
// but the data files may be left in the folder. The file system modelled is
// the one the tests run on: POSIX, or NTFS on Windows.

#include "data/baza_klijenata.h"
#include "data/fajlovi_poseta.h"
#include "data/zapisi.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/os_trace.h"
#include "tests/crash/crash_model.h"
#include "tests/data/one_by_one.h"
#include "tests/data/prijave.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using belvora::BazaKlijenata;
using belvora::CitajTekst;
using belvora::TKlijent;
using belvora::TPoseta;
using belvora::UpisiTekst;
using belvora::runtime::OsTrace;
using belvora_test::crash::CrashStates;
using belvora_test::crash::Files;
using belvora_test::crash::Recorder;

// A file's whole records, as the program reads them; nothing when the file
// is not there. The clients file is created empty at start-up, so its
// absence reads as no clients.
using Records = std::map<std::string, std::optional<std::string>>;

bool isDataFile(const std::string& name)
{
    return name == "Klijenti.kln" || belvora::JeImeFajlaPoseta(belvora::runtime::fromUtf8(name));
}

Records recordsOf(const Files& files)
{
    Records records { { "Klijenti.kln", std::string() } };
    for (const auto& [name, bytes] : files) {
        if (!isDataFile(name))
            continue;
        const std::size_t size = name == "Klijenti.kln" ? sizeof(TKlijent) : sizeof(TPoseta);
        records[name] = bytes.substr(0, bytes.size() / size * size);
    }
    return records;
}

Files filesIn(const fs::path& folder)
{
    Files files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = belvora_test::readBytes(entry.path());
    return files;
}

// What the program keeps of a run: the clients file, open throughout, and
// the clients as the window holds them.
struct Session {
    belvora_test::Prijave prijave;
    BazaKlijenata baza { prijave };
    std::vector<TKlijent> klijenti;
};

void start(Session& s)
{
    ASSERT_TRUE(s.baza.OtvoriBazu());
    ASSERT_TRUE(
        s.baza.CitajKlijente(belvora_test::oneByOne<TKlijent>([&](const TKlijent& k) { s.klijenti.push_back(k); })));
}

// The save of the window's "Upis promena": a client without a visits file
// gets a new one, then its record is written in place or appended.
std::function<void(Session&)> saveClient(std::size_t index, std::u16string name)
{
    return [index, name](Session& s) {
        if (index == s.klijenti.size())
            s.klijenti.push_back(belvora::NultiKlijent());
        TKlijent& klijent = s.klijenti[index];
        // Every part of the record changes, so that a record cut anywhere
        // shows.
        UpisiTekst(klijent.ImeIPrezime, name);
        UpisiTekst(klijent.Adresa, name);
        UpisiTekst(klijent.Napomena, std::u16string(2000, name.back()));
        s.baza.Pozicioniraj(static_cast<std::int64_t>(index));
        if (!belvora::runtime::fileExists(CitajTekst(klijent.FajlPoseta))) {
            const std::u16string fajl = belvora::NadjiSlobodnoIme();
            ASSERT_EQ(belvora::NapraviFajlPoseta(fajl, s.prijave), belvora::IshodPravljenja::Napravljen);
            UpisiTekst(klijent.FajlPoseta, fajl);
        }
        ASSERT_EQ(s.baza.Upisi(klijent), 0);
    };
}

TPoseta visit(const std::u16string& text)
{
    TPoseta poseta = belvora::NultaPoseta();
    UpisiTekst(poseta.Vreme, u"15.12.2026 10:00:00");
    // Every sector of the record differs from one visit to the next, so
    // that a record torn anywhere shows.
    UpisiTekst(poseta.Tekst, text + std::u16string(2000 - text.size(), text.back()));
    return poseta;
}

std::function<void(Session&)> writeVisit(std::size_t client, std::int64_t index, std::u16string text)
{
    return [=](Session& s) {
        belvora::UpisiUFajlPoseta(CitajTekst(s.klijenti[client].FajlPoseta), index, visit(text), s.prijave);
    };
}

std::function<void(Session&)> deleteVisits(std::size_t client, belvora::NacinBrisanja nacin, std::int64_t count)
{
    return [=](Session& s) {
        ASSERT_TRUE(belvora::SeciFajlPoseta(CitajTekst(s.klijenti[client].FajlPoseta), nacin, count, s.prijave));
    };
}

// Three saved clients, each with two visits.
void threeClients()
{
    std::string clients;
    for (int i = 1; i <= 3; ++i) {
        TKlijent k = belvora::NultiKlijent();
        const std::u16string n = std::u16string(1, static_cast<char16_t>(u'0' + i));
        UpisiTekst(k.ImeIPrezime, u"Klijent " + n);
        UpisiTekst(k.Napomena, std::u16string(1500, static_cast<char16_t>(u'a' + i)));
        UpisiTekst(k.FajlPoseta, u"p" + n + u".kln");
        clients.append(reinterpret_cast<const char*>(&k), sizeof k);
        std::string visits;
        for (const char16_t* text : { u"prva", u"druga" }) {
            const TPoseta p = visit(text + n);
            visits.append(reinterpret_cast<const char*>(&p), sizeof p);
        }
        belvora_test::writeBytes("p" + std::to_string(i) + ".kln", visits);
    }
    belvora_test::writeBytes("Klijenti.kln", clients);
}

struct Step {
    const char* what;
    std::function<void(Session&)> run;
};

struct Scenario {
    const char* kind;
    std::function<void()> setUp; // the folder before the program starts
    bool startFirst; // start-up runs before the recording
    std::vector<Step> steps;
};

std::vector<Scenario> scenarios()
{
    using belvora::NacinBrisanja;
    return {
        { "record rewritten in place", threeClients, true, { { "save client 2", saveClient(1, u"Novo ime") } } },
        { "record appended", threeClients, true, { { "add a visit", writeVisit(0, 2, u"treca") } } },
        { "new visits file", threeClients, true, { { "save a new client", saveClient(3, u"Nov klijent") } } },
        { "visits file cut short", threeClients, true,
            { { "delete the last visit", deleteVisits(0, NacinBrisanja::Poslednja, 2) },
                { "delete all visits", deleteVisits(1, NacinBrisanja::Sve, 2) } } },
        { "clients file created on first start", [] {}, false,
            { { "start", start }, { "save the first client", saveClient(0, u"Prvi") } } },
        { "a client saved, two visits added, one deleted", threeClients, true,
            { { "save a new client", saveClient(3, u"Nov klijent") }, { "add a visit", writeVisit(3, 0, u"prva") },
                { "add another visit", writeVisit(3, 1, u"druga") },
                { "delete the last visit", deleteVisits(3, NacinBrisanja::Poslednja, 2) } } },
    };
}

// One recorded run: the folder before it, the calls, where each step's calls
// end and the records after each step.
struct Recording {
    Files before;
    std::vector<belvora_test::crash::Call> calls;
    std::vector<std::size_t> stepEnds;
    std::vector<Records> after; // [0] before the first step
};

// `withoutFileFlushes` and `withoutFolderFlushes` take those flushes out of
// the steps.
Recording record(const Scenario& scenario, const fs::path& folder, bool withoutFileFlushes, bool withoutFolderFlushes)
{
    fs::create_directory(folder);
    fs::current_path(folder);
    scenario.setUp();
    Recording r;
    Session session;
    if (scenario.startFirst)
        start(session);
    r.before = filesIn(folder);
    r.after.push_back(recordsOf(r.before));
    {
        Recorder recorder;
        OsTrace::skipFlushes(withoutFileFlushes, withoutFolderFlushes);
        for (const Step& step : scenario.steps) {
            SCOPED_TRACE(step.what);
            step.run(session);
            EXPECT_TRUE(session.prijave.lista.empty()) << session.prijave.lista.front().first;
            r.stepEnds.push_back(recorder.calls().size());
            r.after.push_back(recordsOf(filesIn(folder)));
        }
        OsTrace::skipFlushes(false, false);
        r.calls = recorder.calls();
    }
    session.baza.ZatvoriBazu();
    belvora::runtime::IoStatus::checkpoint();
    return r;
}

// What the next start makes of a crash state: the problems it leaves.
std::vector<std::string> recover(const Files& state, const fs::path& folder, Records& found)
{
    std::vector<std::string> problems;
    // Windows removes no folder that is any process's current one.
    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
    fs::create_directory(folder);
    for (const auto& [name, bytes] : state)
        belvora_test::writeBytes(folder / name, bytes);
    fs::current_path(folder);
    {
        belvora_test::Prijave prijave;
        BazaKlijenata baza(prijave);
        std::vector<TKlijent> klijenti;
        if (baza.OtvoriBazu())
            baza.CitajKlijente(belvora_test::oneByOne<TKlijent>([&](const TKlijent& k) { klijenti.push_back(k); }));
        for (const TKlijent& k : klijenti)
            belvora::CitajFajlPoseta(
                CitajTekst(k.FajlPoseta), prijave, belvora_test::oneByOne<TPoseta>([](const TPoseta&) {}));
        baza.ZatvoriBazu();
        for (const auto& [name, number] : prijave.lista)
            problems.push_back("the start reports " + std::to_string(number) + " for " + name);
    }
    belvora::runtime::IoStatus::checkpoint();
    const Files files = filesIn(folder);
    for (const auto& [name, bytes] : files) {
        if (!isDataFile(name))
            problems.push_back(name + " is left beside the data files");
    }
    found = recordsOf(files);
    return problems;
}

// Each file must hold its records as one of the allowed points left them.
void compare(const Records& found, const std::vector<const Records*>& allowed, std::vector<std::string>& problems)
{
    std::set<std::string> names;
    for (const auto& [name, records] : found)
        names.insert(name);
    for (const Records* a : allowed) {
        for (const auto& [name, records] : *a)
            names.insert(name);
    }
    const auto in = [](const Records& r, const std::string& name) {
        const auto at = r.find(name);
        return at == r.end() ? std::optional<std::string>() : at->second;
    };
    for (const std::string& name : names) {
        bool matches = false;
        for (const Records* a : allowed)
            matches = matches || in(found, name) == in(*a, name);
        if (!matches) {
            const std::optional<std::string> f = in(found, name);
            problems.push_back(name + (f ? " holds " + std::to_string(f->size()) + " bytes of records" : " is gone")
                + ", neither as before the write under way nor after it");
        }
    }
}

struct Tally {
    std::size_t points = 0;
    std::size_t sampledPoints = 0; // crash points with more states than the limit
    std::size_t states = 0;
    std::size_t distinct = 0;
    double possible = 0; // the states there are, sampled or not
    std::vector<std::string> failures;
};

// Explores every crash state of a scenario at each crash point that has at
// most `limit` of them, and a sample of `sample` drawn from `seed` at each one
// that has more; stops at `maxFailures`.
Tally explore(const Scenario& scenario, std::size_t limit, std::size_t sample, std::uint64_t seed,
    std::size_t maxFailures, bool withoutFileFlushes = false, bool withoutFolderFlushes = false)
{
    belvora_test::TempFolder temp;
    const Recording r = record(scenario, temp.path() / "run", withoutFileFlushes, withoutFolderFlushes);
    Tally tally;
    const CrashStates states(r.before, r.calls);
    // The recovery is what is checked, not its own durability.
    OsTrace::skipFlushes(true, true);
    // The same state recurs at later crash points, where other records are
    // allowed: only what the start made of it is kept.
    std::map<Files, std::pair<std::vector<std::string>, Records>> seen;
    for (std::size_t made = 0; made <= r.calls.size() && tally.failures.size() < maxFailures; ++made) {
        ++tally.points;
        // Steps that ended by now have returned; the one under way may have
        // landed or not.
        std::size_t finished = 0;
        while (finished < r.stepEnds.size() && r.stepEnds[finished] <= made)
            ++finished;
        std::vector<const Records*> allowed { &r.after[finished] };
        if (finished < r.stepEnds.size() && made > (finished == 0 ? 0 : r.stepEnds[finished - 1]))
            allowed.push_back(&r.after[finished + 1]);
        tally.possible += states.count(made);
        if (states.count(made) > static_cast<double>(limit))
            ++tally.sampledPoints;
        tally.states +=
            states.forEach(made, limit, sample, seed, [&](const Files& state, const std::string& description) {
                auto [at, added] = seen.try_emplace(state);
                if (added) {
                    ++tally.distinct;
                    at->second.first = recover(state, temp.path() / "crash", at->second.second);
                }
                std::vector<std::string> problems = at->second.first;
                compare(at->second.second, allowed, problems);
                if (!problems.empty()) {
                    std::string text = description;
                    for (const std::string& problem : problems)
                        text += "\n  -> " + problem;
                    tally.failures.push_back(text);
                }
                return tally.failures.size() < maxFailures;
            });
    }
    OsTrace::skipFlushes(false, false);
    fs::current_path(temp.path());
    return tally;
}

// A crash point with at most this many states has all of them checked;
// one with more (a journal not yet flushed, its 18 sectors torn every way)
// has a fixed sample of them.
constexpr std::size_t exhaustiveLimit = 4096;
constexpr std::size_t sampleSize = 512;

// How much of the states a run checks: by default all of the above, with the
// fixed seed 0. BELVORA_CRASH_SAMPLE=<n> makes a quicker run, for the builds
// that run everything again (sanitizers, Wine) once a whole run has passed:
// at each crash point every state when it has at most n, otherwise n of them
// drawn from BELVORA_CRASH_SEED, which the log of such a run names so that
// a failing sample can be drawn again.
struct Exploration {
    std::size_t limit = exhaustiveLimit;
    std::size_t sample = sampleSize;
    std::uint64_t seed = 0;
    bool sampled = false;
};

std::optional<std::uint64_t> number(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || !std::isdigit(static_cast<unsigned char>(*text))) {
        ADD_FAILURE() << name << "=" << text << " is not a number";
        return std::nullopt;
    }
    return value;
}

Exploration exploration()
{
    Exploration e;
    if (const std::optional<std::uint64_t> sample = number("BELVORA_CRASH_SAMPLE"); sample && *sample > 0) {
        e.limit = static_cast<std::size_t>(*sample);
        e.sample = static_cast<std::size_t>(*sample);
        e.seed = number("BELVORA_CRASH_SEED").value_or(0);
        e.sampled = true;
    }
    return e;
}

class CrashStatesTest : public ::testing::Test {
protected:
    belvora_test::CleanIoState clean_;
    ~CrashStatesTest() override { OsTrace::skipFlushes(false, false); }
};

class EveryCrashState : public CrashStatesTest, public ::testing::WithParamInterface<std::size_t> { };

TEST_P(EveryCrashState, RecoversWholeRecordsAndEveryReturnedWrite)
{
    const Scenario scenario = scenarios()[GetParam()];
    SCOPED_TRACE(scenario.kind);
    const Exploration e = exploration();
    const Tally tally = explore(scenario, e.limit, e.sample, e.seed, 5);
    std::cout << scenario.kind << ": " << tally.states << " crash states checked (" << tally.distinct
              << " distinct) at " << tally.points << " crash points, of " << tally.possible << " possible; "
              << tally.points - tally.sampledPoints << " points enumerated whole, " << tally.sampledPoints
              << " sampled (" << e.sample << " states each, seed " << e.seed << ")"
              << (e.sampled ? "; a sampled run (BELVORA_CRASH_SAMPLE)" : "") << std::endl;
    // The steps were recorded: a crash point for each call and one before.
    EXPECT_GT(tally.points, scenario.steps.size());
    for (const std::string& failure : tally.failures)
        ADD_FAILURE() << failure;
}

// One test for each kind of write, named after it.
INSTANTIATE_TEST_SUITE_P(EachKindOfWrite, EveryCrashState, ::testing::Range(std::size_t { 0 }, scenarios().size()),
    [](const ::testing::TestParamInfo<std::size_t>& info) {
        std::string name;
        bool upper = true;
        for (const char c : std::string(scenarios()[info.param].kind)) {
            if (c == ' ' || c == ',') {
                upper = true;
                continue;
            }
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        }
        return name;
    });

// The flushes are what makes the states above safe: without them, states
// that lose or tear a write are found, in every kind of write when the files
// are not flushed. Only a sample of the states is checked at each crash
// point here, and each kind stops at its first failing state. NTFS has no
// folder flush to take out.
TEST_F(CrashStatesTest, WithoutTheFlushesSomeCrashStateLosesOrTearsAWrite)
{
    struct Case {
        const char* what;
        bool files;
        bool folders;
        std::size_t kindsCaught; // at least
    };
    const std::size_t kinds = scenarios().size();
    std::vector<Case> cases {
        { "no flush at all", true, true, kinds },
        { "no file flushes", true, false, kinds },
    };
    if (belvora_test::crash::hostNames == belvora_test::crash::Names::SureAtFolderFlush)
        cases.push_back({ "no folder flushes", false, true, 1 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t caught = 0;
        for (const Scenario& scenario : scenarios()) {
            const Tally tally = explore(scenario, 64, 64, 0, 1, c.files, c.folders);
            if (tally.failures.empty()) {
                std::cout << c.what << ", " << scenario.kind << ": no state fails" << std::endl;
                continue;
            }
            ++caught;
            std::cout << c.what << ", " << scenario.kind << ": caught by " << tally.failures.front() << std::endl;
        }
        EXPECT_GE(caught, c.kindsCaught);
    }
}

} // namespace

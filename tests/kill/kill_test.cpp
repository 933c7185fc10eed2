// SPDX-License-Identifier: GPL-3.0-or-later
// Killed mid-work: the driver works the real main window over one data folder
// and is killed at a random moment, round after round: with SIGKILL on POSIX,
// with TerminateProcess on Windows, neither of which lets it run a handler or
// write out a buffer of its own. Under Wine the Wine server ends the driver's
// Linux process from outside, so the test means the same there. After
// every kill, and once the files have been opened again as the program opens
// them, they must hold whole records, each of them exactly as one save of the
// driver left it, every save the driver finished must be there, and the next
// run must pick the data up where the last one stopped.
//
// Linux stops a buffered write cut by a fatal signal between pages, so a
// record written in place over a page boundary of the file would be left new
// before the boundary and old after it. The record file's journal finishes
// such a write when the file is opened again; a record of two versions fails
// the test. What a kill may still leave that no finished save explains comes
// only from the one save that was under way: the new version of its record,
// or a partial record at the end of a file, the start of the record being
// appended, which readers ignore.

#include "data/zapisi.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"
#include "tests/kill/child_process.h"
#include "tests/kill/kill_texts.h"
#include "tests/wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace belvora::kill {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t ClientSize = sizeof(TKlijent);
constexpr std::size_t VisitSize = sizeof(TPoseta);

// How many rounds, how many lines at most the driver says before a kill, and
// how long after its start a kill aimed at start-up may come. Under Wine the
// driver's window takes four to five seconds to come up and a save about a
// tenth of one, so the rounds are fewer and shorter, to keep the test within
// two minutes, and the start-up kills spread over the whole longer start.
struct Pace {
    int rounds;
    int mostLines;
    int startupMicros;
};
constexpr Pace NativePace { 60, 40, 150000 };
constexpr Pace WinePace { 20, 12, 5000000 };
constexpr std::uint64_t DefaultSeed = 20240611;

std::u16string wide(const std::string& text)
{
    return { text.begin(), text.end() };
}

std::string narrow(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return out;
}

std::string shortened(const std::string& text)
{
    return text.size() <= 40 ? text : text.substr(0, 40) + "... (" + std::to_string(text.size()) + " chars)";
}

bool isVisitsFileName(const std::string& name)
{
    if (name.size() < 6 || name.front() != 'p' || !name.ends_with(".kln"))
        return false;
    return std::all_of(name.begin() + 1, name.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

template <class Record> std::string bytesOf(const Record& record)
{
    return { reinterpret_cast<const char*>(&record), sizeof record };
}

template <class Record> Record recordOf(const std::string& bytes)
{
    Record record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

std::string clientRecord(int client, long version, const std::string& file)
{
    TKlijent record = NultiKlijent();
    UpisiTekst(record.ImeIPrezime, wide(clientName(client, version)));
    UpisiTekst(record.Telefon, wide(clientPhone(client, version)));
    UpisiTekst(record.Adresa, wide(clientAddress(client, version)));
    UpisiTekst(record.Napomena, wide(clientNote(client, version)));
    UpisiTekst(record.FajlPoseta, wide(file));
    return bytesOf(record);
}

std::string visitRecord(int client, int visit, long version)
{
    TPoseta record = NultaPoseta();
    UpisiTekst(record.Vreme, wide(visitLabel(client, visit, version)));
    UpisiTekst(record.Tekst, wide(visitText(client, visit, version)));
    return bytesOf(record);
}

std::string fileOf(const std::string& client)
{
    return narrow(CitajTekst(recordOf<TKlijent>(client).FajlPoseta));
}

// The version a client record carries in its name, -1 when none.
long clientVersion(const std::string& client, int index)
{
    int k = -1;
    long v = 0;
    const bool named = parseClientName(narrow(CitajTekst(recordOf<TKlijent>(client).ImeIPrezime)), k, v);
    return named && k == index ? v : -1;
}

long visitVersion(const std::string& visit, int client, int index)
{
    int k = -1;
    int j = -1;
    long v = 0;
    const bool named = parseVisitLabel(narrow(CitajTekst(recordOf<TPoseta>(visit).Vreme)), k, j, v);
    return named && k == client && j == index ? v : -1;
}

// ---------------------------------------------------------------- the model

// Every record as it is on disk, byte for byte.
struct Client {
    std::string record;
    std::vector<std::string> visits;
};

struct Model {
    std::vector<Client> clients;
    // Bytes of a partial record after the last whole one, per file.
    std::size_t clientsTail = 0;
    std::map<std::string, std::size_t> visitsTails;
    // Visits files no client names: left by a kill between creating the
    // file and writing the new client's record.
    std::set<std::string> orphans;
};

// The save the driver had begun and not finished when it was killed.
struct Pending {
    enum class Kind { None, Client, Visit } kind = Kind::None;
    int client = -1;
    int visit = -1;
    long version = 0;
};

// ---------------------------------------------------------------- the child

// The driver's output, line by line, from a child process that the test
// kills.
class Driver {
public:
    Driver(const fs::path& folder, std::uint64_t seed)
        : child_(BELVORA_KILL_DRIVER, { folder.generic_string(), std::to_string(seed) })
    {
    }

    // The next whole line; nothing at the end of the output or after
    // `timeout` without one.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            if (eof_)
                return std::nullopt;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut_ = true;
                return std::nullopt;
            }
            eof_ = child_.read(buffer_, left) == ChildProcess::Read::End;
        }
    }

    [[nodiscard]] bool ended() const { return eof_; }
    [[nodiscard]] bool timedOut() const { return timedOut_; }

    void kill() { child_.kill(); }

    // Waits for the child; a description of how it ended.
    std::string reap() { return child_.wait(); }

    [[nodiscard]] const std::string& unfinished() const { return buffer_; }

private:
    ChildProcess child_;
    std::string buffer_;
    bool eof_ = false;
    bool timedOut_ = false;
};

// ---------------------------------------------------------------- the checks

// Plays the driver's lines over the model: `expected` ends as what must be on
// disk at least, `pending` as the save that may or may not have landed.
void replay(
    const std::vector<std::string>& lines, Model& expected, Pending& pending, std::vector<std::string>& problems)
{
    bool ready = false;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        std::string word;
        std::string what;
        in >> word;
        const auto bad = [&](const std::string& why) { problems.push_back("line \"" + line + "\": " + why); };
        if (word == "ready") {
            std::size_t count = 0;
            in >> count;
            if (ready || count != expected.clients.size())
                bad("the driver loaded " + std::to_string(count) + " clients, the file holds "
                    + std::to_string(expected.clients.size()));
            ready = true;
            continue;
        }
        if (!ready) {
            bad("work before the window was ready");
            continue;
        }
        const int count = static_cast<int>(expected.clients.size());
        int i = -1;
        int j = -1;
        long v = 0;
        if (word == "begin") {
            in >> what >> i;
            if (what == "visit")
                in >> j;
            in >> v;
            if (pending.kind != Pending::Kind::None)
                bad("a save began before the previous one finished");
            if (what == "client") {
                const long want =
                    i < count ? clientVersion(expected.clients[static_cast<std::size_t>(i)].record, i) + 1 : 1;
                if (i < 0 || i > count || v != want)
                    bad("expected version " + std::to_string(want) + " of client " + std::to_string(i));
                pending = { Pending::Kind::Client, i, -1, v };
            } else if (what == "visit") {
                if (i < 0 || i >= count) {
                    bad("no such client");
                    continue;
                }
                const std::vector<std::string>& visits = expected.clients[static_cast<std::size_t>(i)].visits;
                const int m = static_cast<int>(visits.size());
                const long want = j >= 0 && j < m ? visitVersion(visits[static_cast<std::size_t>(j)], i, j) + 1 : 1;
                if (j < 0 || j > m || v != want)
                    bad("expected version " + std::to_string(want) + " of visit " + std::to_string(j));
                pending = { Pending::Kind::Visit, i, j, v };
            } else {
                bad("unknown line");
            }
        } else if (word == "client") {
            std::string file;
            in >> i >> v >> file;
            if (pending.kind != Pending::Kind::Client || pending.client != i || pending.version != v) {
                bad("a save reported that did not begin");
                continue;
            }
            pending = {};
            if (i == count) {
                expected.clients.push_back({ clientRecord(i, v, file), {} });
            } else {
                Client& c = expected.clients[static_cast<std::size_t>(i)];
                if (file != fileOf(c.record))
                    bad("the client's visits file was " + fileOf(c.record));
                c.record = clientRecord(i, v, file);
            }
        } else if (word == "visit") {
            in >> i >> j >> v;
            if (pending.kind != Pending::Kind::Visit || pending.client != i || pending.visit != j
                || pending.version != v) {
                bad("a visit reported that did not begin");
                continue;
            }
            pending = {};
            std::vector<std::string>& visits = expected.clients[static_cast<std::size_t>(i)].visits;
            if (j == static_cast<int>(visits.size()))
                visits.push_back(visitRecord(i, j, v));
            else
                visits[static_cast<std::size_t>(j)] = visitRecord(i, j, v);
        } else {
            bad("unknown line");
        }
    }
}

std::optional<std::string> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Which of the versions a field's text belongs to, for the message.
template <class Make> std::string whichVersion(const std::string& text, const std::set<long>& versions, Make make)
{
    for (const long v : versions) {
        if (text == make(v))
            return "v" + std::to_string(v);
    }
    return "neither (\"" + shortened(text) + "\")";
}

std::string describeClient(const std::string& bytes, int k, const std::set<long>& versions)
{
    const TKlijent record = recordOf<TKlijent>(bytes);
    return "name "
        + whichVersion(narrow(CitajTekst(record.ImeIPrezime)), versions, [&](long v) { return clientName(k, v); })
        + ", phone "
        + whichVersion(narrow(CitajTekst(record.Telefon)), versions, [&](long v) { return clientPhone(k, v); })
        + ", address "
        + whichVersion(narrow(CitajTekst(record.Adresa)), versions, [&](long v) { return clientAddress(k, v); })
        + ", note "
        + whichVersion(narrow(CitajTekst(record.Napomena)), versions, [&](long v) { return clientNote(k, v); })
        + ", visits file \"" + narrow(CitajTekst(record.FajlPoseta)) + "\", modified byte "
        + std::to_string(record.Izmenjen) + ", reserved byte " + std::to_string(record.Rezervisano);
}

std::string describeVisit(const std::string& bytes, int k, int j, const std::set<long>& versions)
{
    const TPoseta record = recordOf<TPoseta>(bytes);
    return "label "
        + whichVersion(narrow(CitajTekst(record.Vreme)), versions, [&](long v) { return visitLabel(k, j, v); })
        + ", text "
        + whichVersion(narrow(CitajTekst(record.Tekst)), versions, [&](long v) { return visitText(k, j, v); });
}

struct Stats {
    int midSave = 0;
    int newVersionLanded = 0;
    int partialTails = 0;
    int journals = 0;
    int finishedByJournal = 0;
    int startupKills = 0;
    // From the start of the driver to its window being up, over the rounds
    // that waited for that.
    std::chrono::milliseconds startup { 0 };
    int startups = 0;
    std::size_t lines = 0;
};

// One record on disk against what it was and what the save under way, if it
// was this record's, would make it. True when the record may stay as it is.
bool checkRecord(const std::string& what, const std::string& disk, const std::string* old, const std::string* neu,
    Stats& stats, std::vector<std::string>& problems, const std::function<std::string(const std::string&)>& describe)
{
    if (neu != nullptr)
        ++stats.midSave;
    if (old != nullptr && disk == *old)
        return true;
    if (neu != nullptr && disk == *neu) {
        ++stats.newVersionLanded;
        return true;
    }
    problems.push_back(what + ": " + describe(disk));
    return false;
}

// A partial record at the end of a file: allowed as the start of the record
// being appended, or as the same tail an earlier kill left.
void checkTail(const std::string& file, const std::string& bytes, std::size_t recordSize, std::size_t wholeBefore,
    std::size_t tailBefore, const std::string* appended, Stats& stats, std::vector<std::string>& problems)
{
    const std::size_t whole = bytes.size() / recordSize;
    const std::size_t tail = bytes.size() % recordSize;
    if (tail == 0)
        return;
    if (appended != nullptr) {
        ++stats.partialTails;
        std::cout << "partial record of " << tail << " bytes at the end of " << file << ", from a cut append"
                  << std::endl;
        if (bytes.compare(whole * recordSize, tail, *appended, 0, tail) != 0)
            problems.push_back(file + ": the partial record at its end is not the start of the record being appended");
        return;
    }
    if (whole != wholeBefore || tail != tailBefore)
        problems.push_back(file + " ends in a partial record of " + std::to_string(tail) + " bytes");
}

// Checks the data folder against what the driver reported; returns what is
// on disk, as the next run will find it.
Model checkFolder(const fs::path& baza, const Model& before, const Model& expected, const Pending& pending,
    Stats& stats, std::vector<std::string>& problems)
{
    Model found;
    const int n = static_cast<int>(expected.clients.size());
    const bool pendingNewClient = pending.kind == Pending::Kind::Client && pending.client == n;

    const std::optional<std::string> clients = readFile(baza / "Klijenti.kln");
    if (!clients) {
        if (n > 0 || pendingNewClient)
            problems.push_back("Klijenti.kln is missing");
        return found;
    }
    const std::size_t whole = clients->size() / ClientSize;
    if (!(whole == static_cast<std::size_t>(n) || (pendingNewClient && whole == static_cast<std::size_t>(n) + 1)))
        problems.push_back("Klijenti.kln holds " + std::to_string(whole) + " records, " + std::to_string(n)
            + " clients were saved" + (pendingNewClient ? " and one more was being saved" : ""));
    // The visits-file name of a cut new client was never reported; its first
    // bytes up to the name are compared.
    const std::string appendedClient =
        pendingNewClient ? clientRecord(n, pending.version, "").substr(0, offsetof(TKlijent, FajlPoseta)) : "";
    checkTail("Klijenti.kln", *clients, ClientSize, before.clients.size(), before.clientsTail,
        pendingNewClient && whole == static_cast<std::size_t>(n) ? &appendedClient : nullptr, stats, problems);
    found.clientsTail = clients->size() % ClientSize;
    if (pendingNewClient && whole == static_cast<std::size_t>(n))
        ++stats.midSave;

    std::set<std::string> named;
    for (std::size_t r = 0; r < whole && problems.empty(); ++r) {
        const int k = static_cast<int>(r);
        const std::string disk = clients->substr(r * ClientSize, ClientSize);
        const std::string* old = k < n ? &expected.clients[r].record : nullptr;
        const std::string file = old != nullptr ? fileOf(*old) : fileOf(disk);
        std::optional<std::string> neu;
        if (pending.kind == Pending::Kind::Client && pending.client == k)
            neu = clientRecord(k, pending.version, file);
        std::set<long> versions { pending.version };
        if (old != nullptr)
            versions = { clientVersion(*old, k), neu ? pending.version : clientVersion(*old, k) };
        const std::string what = "client record " + std::to_string(r);
        if (!checkRecord(what, disk, old, neu ? &*neu : nullptr, stats, problems,
                [&](const std::string& bytes) { return describeClient(bytes, k, versions); }))
            break;
        if (clientVersion(disk, k) < 0 || !isVisitsFileName(fileOf(disk))) {
            problems.push_back(what + " names no version or no visits file: " + describeClient(disk, k, versions));
            break;
        }
        if (!named.insert(fileOf(disk)).second) {
            problems.push_back(what + " shares visits file " + fileOf(disk) + " with another client");
            break;
        }
        found.clients.push_back({ disk, {} });
    }
    if (!problems.empty())
        return found;

    for (std::size_t r = 0; r < found.clients.size(); ++r) {
        Client& c = found.clients[r];
        const int k = static_cast<int>(r);
        const std::vector<std::string> none;
        const std::vector<std::string>& known = r < expected.clients.size() ? expected.clients[r].visits : none;
        const int m = static_cast<int>(known.size());
        const bool pendingHere = pending.kind == Pending::Kind::Visit && pending.client == k;
        const bool pendingNewVisit = pendingHere && pending.visit == m;
        const std::string file = fileOf(c.record);
        const std::optional<std::string> bytes = readFile(baza / file);
        if (!bytes) {
            problems.push_back(file + " of client " + std::to_string(r) + " is missing");
            continue;
        }
        const std::size_t count = bytes->size() / VisitSize;
        if (!(count == static_cast<std::size_t>(m) || (pendingNewVisit && count == static_cast<std::size_t>(m) + 1)))
            problems.push_back(file + " holds " + std::to_string(count) + " visits, " + std::to_string(m)
                + " were written" + (pendingNewVisit ? " and one more was being written" : ""));
        const std::string appended = pendingNewVisit ? visitRecord(k, m, pending.version) : "";
        const std::size_t countBefore = r < before.clients.size() ? before.clients[r].visits.size() : 0;
        const auto tailBefore = before.visitsTails.find(file);
        checkTail(file, *bytes, VisitSize, countBefore, tailBefore == before.visitsTails.end() ? 0 : tailBefore->second,
            pendingNewVisit && count == static_cast<std::size_t>(m) ? &appended : nullptr, stats, problems);
        if (bytes->size() % VisitSize != 0)
            found.visitsTails[file] = bytes->size() % VisitSize;
        if (pendingNewVisit && count == static_cast<std::size_t>(m))
            ++stats.midSave;
        for (std::size_t j = 0; j < count; ++j) {
            const int jj = static_cast<int>(j);
            const std::string disk = bytes->substr(j * VisitSize, VisitSize);
            const std::string* old = jj < m ? &known[j] : nullptr;
            std::optional<std::string> neu;
            if (pendingHere && pending.visit == jj)
                neu = visitRecord(k, jj, pending.version);
            std::set<long> versions { pending.version };
            if (old != nullptr)
                versions = { visitVersion(*old, k, jj), neu ? pending.version : visitVersion(*old, k, jj) };
            const std::string what = file + " (client " + std::to_string(r) + ") visit " + std::to_string(j);
            if (!checkRecord(what, disk, old, neu ? &*neu : nullptr, stats, problems,
                    [&](const std::string& b) { return describeVisit(b, k, jj, versions); }))
                break;
            if (visitVersion(disk, k, jj) < 0) {
                problems.push_back(what + " names no version: " + describeVisit(disk, k, jj, versions));
                break;
            }
            c.visits.push_back(disk);
        }
    }

    // Nothing else in the folder but visits files no client names, each
    // empty, from earlier kills or from a new client whose save was cut.
    const bool newOrphanAllowed = pendingNewClient && whole == static_cast<std::size_t>(n);
    int newOrphans = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(baza)) {
        const std::string name = entry.path().filename().string();
        if (name == "Klijenti.kln" || named.contains(name))
            continue;
        if (!isVisitsFileName(name) || !entry.is_regular_file()) {
            problems.push_back("unexpected entry in the data folder: " + name);
            continue;
        }
        if (entry.file_size() != 0)
            problems.push_back(
                name + " belongs to no client but holds " + std::to_string(entry.file_size()) + " bytes");
        if (!before.orphans.contains(name))
            ++newOrphans;
        found.orphans.insert(name);
    }
    if (newOrphans > (newOrphanAllowed ? 1 : 0))
        problems.push_back(std::to_string(newOrphans) + " new visits files belong to no client");
    return found;
}

// A whole journal describes the save under way: the record's place, and the
// record it replaces as the finished saves left it (checked where that
// record was whole; an append over a partial record is not modelled).
void checkJournal(
    const std::string& bytes, const Model& expected, const Pending& pending, std::vector<std::string>& problems)
{
    const bool client = pending.kind == Pending::Kind::Client;
    const std::size_t size = client ? ClientSize : VisitSize;
    constexpr std::size_t header = 32;
    if (bytes.size() != header + 2 * size + 8)
        return; // cut while it was written: the next open drops it
    std::uint64_t offset = 0;
    for (int i = 7; i >= 0; --i)
        offset = offset << 8 | static_cast<unsigned char>(bytes[16 + static_cast<std::size_t>(i)]);
    const auto index = static_cast<std::size_t>(client ? pending.client : pending.visit);
    if (offset != index * size) {
        problems.push_back(
            "the journal is of the record at " + std::to_string(offset) + ", not of record " + std::to_string(index));
        return;
    }
    const std::vector<std::string>* records = nullptr;
    std::vector<std::string> clients;
    if (client) {
        for (const Client& c : expected.clients)
            clients.push_back(c.record);
        records = &clients;
    } else {
        records = &expected.clients[static_cast<std::size_t>(pending.client)].visits;
    }
    if (index < records->size() && bytes.substr(header + size, size) != (*records)[index])
        problems.push_back("the journal does not carry the record its write replaces");
}

// A kill leaves at most one journal, beside the file the save under way was
// writing. Each file with one is opened through the record file, as the
// program's next run would open it (the clients file at start-up, a visits
// file before anything is read from it or written to it), and only then is
// the folder checked. The driver is not started for this: its first steps
// would already be new work, and what is checked is what a kill followed by
// one open leaves.
void recoverAsTheProgramWould(const fs::path& baza, const Model& expected, const Pending& pending, Stats& stats,
    std::vector<std::string>& problems)
{
    std::string pendingFile;
    if (pending.kind == Pending::Kind::Client)
        pendingFile = "Klijenti.kln";
    else if (pending.kind == Pending::Kind::Visit)
        pendingFile = fileOf(expected.clients[static_cast<std::size_t>(pending.client)].record);
    if (!fs::is_directory(baza))
        return; // killed at start-up before the data folder was made
    std::vector<std::string> journals;
    for (const fs::directory_entry& entry : fs::directory_iterator(baza)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".jrn"))
            journals.push_back(name);
    }
    for (const std::string& journal : journals) {
        ++stats.journals;
        const std::string file = journal.substr(0, journal.size() - 4);
        if (file != pendingFile) {
            problems.push_back(journal + " is left, but no save of " + file + " was under way");
            continue;
        }
        checkJournal(readFile(baza / journal).value_or(""), expected, pending, problems);
        const std::optional<std::string> before = readFile(baza / file);
        if (!before)
            problems.push_back(journal + " is left without " + file);
        // Opened as the next start opens it.
        runtime::RecordFile records(file == "Klijenti.kln" ? ClientSize : VisitSize);
        records.bind(wide((baza / file).string()));
        records.openOrCreate();
        records.close();
        if (const int number = runtime::IoStatus::checkpoint())
            problems.push_back("opening " + file + " failed with " + std::to_string(number));
        if (fs::exists(baza / journal))
            problems.push_back(journal + " is still there after " + file + " was opened");
        if (readFile(baza / file) != before)
            ++stats.finishedByJournal;
    }
}

std::uint64_t seedFromEnvironment()
{
    const char* text = std::getenv("BELVORA_KILL_SEED");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : DefaultSeed;
}

TEST(KilledMidWork, EveryKillLeavesWholeRecordsOfOneVersionAndEveryFinishedSave)
{
    const std::uint64_t seed = seedFromEnvironment();
    std::cout << "seed " << seed << " (set BELVORA_KILL_SEED to repeat another run)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 random(seed);
    const auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

    const Pace pace = belvora_test::runsUnderWine() ? WinePace : NativePace;
    std::cout << pace.rounds << " rounds"
              << (belvora_test::runsUnderWine() ? ", fewer under Wine, where a start is slow" : "") << std::endl;

    std::random_device unique;
    fs::path folder;
    do
        folder = fs::temp_directory_path() / ("belvora-kill-" + std::to_string(unique()));
    while (!fs::create_directory(folder));
    const fs::path baza = folder / "baza";

    Model model;
    Stats stats;
    int rounds = 0;
    bool failed = false;
    for (int round = 0; round < pace.rounds && !failed; ++round) {
        const std::uint64_t driverSeed = random();
        const bool duringStartup = uniform(0, 9) == 0;
        const int afterLines = uniform(0, pace.mostLines);
        const int delayMicros = duringStartup ? uniform(0, pace.startupMicros) : uniform(0, 3000);
        const std::string context = "round " + std::to_string(round) + ", driver seed " + std::to_string(driverSeed);

        std::vector<std::string> lines;
        std::string ending;
        {
            const auto started = std::chrono::steady_clock::now();
            Driver driver(folder, driverSeed);
            bool alive = true;
            if (duringStartup) {
                ++stats.startupKills;
            } else {
                bool ready = false;
                while (!ready || afterLines > static_cast<int>(lines.size()) - 1) {
                    std::optional<std::string> line = driver.readLine(std::chrono::seconds(30));
                    if (!line) {
                        alive = false;
                        break;
                    }
                    if (!ready && line->starts_with("ready")) {
                        ready = true;
                        stats.startup += std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started);
                        ++stats.startups;
                    }
                    lines.push_back(*line);
                }
            }
            if (alive) {
                std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
                driver.kill();
            }
            while (std::optional<std::string> line = driver.readLine(std::chrono::seconds(30)))
                lines.push_back(*line);
            const bool timedOut = driver.timedOut();
            if (timedOut)
                driver.kill();
            ending = driver.reap();
            if (timedOut)
                ending += " after waiting 30 s for its output";
            if (!driver.unfinished().empty())
                ending += ", with an unfinished line \"" + driver.unfinished() + "\"";
        }
        stats.lines += lines.size();
        const std::string last = lines.empty() ? "" : ", the last \"" + lines.back() + "\"";
        if (ending != "killed") {
            ADD_FAILURE() << context << ": the driver ended by itself (" << ending << ") after " << lines.size()
                          << " lines" << last << "\nthe data is left in " << baza;
            failed = true;
            break;
        }

        Model expected = model;
        Pending pending;
        std::vector<std::string> problems;
        replay(lines, expected, pending, problems);
        if (problems.empty())
            recoverAsTheProgramWould(baza, expected, pending, stats, problems);
        if (problems.empty()) {
            Model found = checkFolder(baza, model, expected, pending, stats, problems);
            if (problems.empty())
                model = std::move(found);
        }
        if (!problems.empty()) {
            std::string all;
            for (const std::string& problem : problems)
                all += "\n  " + problem;
            ADD_FAILURE() << context << ", killed after " << lines.size() << " lines" << last << ":" << all
                          << "\nthe data is left in " << baza;
            failed = true;
        } else {
            ++rounds;
        }
    }

    std::size_t visits = 0;
    for (const Client& c : model.clients)
        visits += c.visits.size();
    std::cout << rounds << " of " << pace.rounds << " rounds passed; " << stats.lines << " driver lines; "
              << stats.startupKills << " kills aimed at start-up; the window up "
              << (stats.startups > 0 ? stats.startup.count() / stats.startups : 0) << " ms after the start on average; "
              << stats.midSave << " kills in the middle of a save, " << stats.newVersionLanded
              << " of those with the new version on disk, " << stats.journals << " with a journal left ("
              << stats.finishedByJournal << " of them finishing a record), " << stats.partialTails
              << " with a partial record; " << model.clients.size() << " clients and " << visits << " visits on disk"
              << std::endl;
    if (!failed)
        fs::remove_all(folder);
}

} // namespace
} // namespace belvora::kill

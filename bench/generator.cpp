// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/generator.h"

#include "data/zapisi.h"
#include "platform/runtime/file_system.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <time.h>

namespace belvora::bench {

namespace {

// Writes the data folders the benchmarks run over and provides the clock for their CPU timings.
// generateFolder() seeds one random generator from the client count, streams the client records to
// disk in blocks, then writes visits files for the first, last and middle clients. That generator
// is passed through every helper, so adding, removing or reordering a draw changes all the data
// after it. The returned GeneratedFolder records what was written, for the benchmarks to check
// against.
constexpr std::array firstNames = { u"Đorđe", u"Nikola", u"Miloš", u"Dušan", u"Stefan", u"Marko", u"Luka", u"Nemanja",
    u"Vuk", u"Lazar", u"Žarko", u"Božidar", u"Dragoljub", u"Ljubiša", u"Živojin", u"Predrag", u"Đurađ", u"Miodrag",
    u"Srđan", u"Mića", u"Zoran", u"Goran", u"Dejan", u"Aleksandar", u"Vladimir", u"Bojan", u"Jovan", u"Petar",
    u"Slobodan", u"Ana", u"Jelena", u"Milica", u"Jovana", u"Dragana", u"Snežana", u"Gordana", u"Mirjana", u"Ljiljana",
    u"Svetlana", u"Tijana", u"Teodora", u"Katarina", u"Sanja", u"Dušica", u"Živana", u"Radmila", u"Biljana", u"Vesna",
    u"Nataša", u"Đurđa", u"Ksenija", u"Božana", u"Anđela", u"Zorica", u"Slađana", u"Marija", u"Jasmina", u"Ćira",
    u"Čedomir" };

// None of these may contain searchText(), or more clients would match than searchHits counts.
constexpr std::array lastNames = { u"Petrović", u"Jovanović", u"Nikolić", u"Marković", u"Đorđević", u"Stojanović",
    u"Ilić", u"Stanković", u"Pavlović", u"Milošević", u"Popović", u"Đukić", u"Kovačević", u"Todorović", u"Ristić",
    u"Lukić", u"Živković", u"Savić", u"Mitrović", u"Simić", u"Tomić", u"Obradović", u"Jevtić", u"Šarić", u"Kostić",
    u"Radovanović", u"Đurić", u"Babić", u"Vasić", u"Mladenović", u"Božović", u"Ćosić", u"Šćepanović", u"Žugić",
    u"Čolić", u"Knežević", u"Lazić", u"Matić", u"Janković", u"Milovanović", u"Bošković", u"Ćirić", u"Đokić",
    u"Šaponjić", u"Vučković", u"Grujić", u"Nešić", u"Zečević", u"Šljivić" };

// Carried by one client in a hundred and by nobody else; searchText() is
// part of it.
constexpr std::u16string_view rareLastName = u"Vujošević";

constexpr std::array streets = { u"Kneza Miloša", u"Bulevar kralja Aleksandra", u"Njegoševa", u"Cara Dušana",
    u"Vojvode Stepe", u"Đure Jakšića", u"Žička", u"Čegarska", u"Šumadijska", u"Karađorđeva", u"Svetozara Markovića",
    u"Kralja Petra I", u"Bulevar oslobođenja", u"Gospodar Jevremova", u"Žarka Zrenjanina" };

constexpr std::array towns = { u"Beograd", u"Novi Sad", u"Niš", u"Kragujevac", u"Čačak", u"Šabac", u"Užice",
    u"Kraljevo", u"Smederevo", u"Požarevac", u"Zaječar", u"Subotica", u"Pančevo", u"Leskovac", u"Vranje" };

constexpr std::array notes = {
    u"Alergija na penicilin.",
    u"Dolazi utorkom posle podne.",
    u"Kontrola za šest meseci.\r\nPoneti nalaz krvi.",
    u"Preporučio ga je Đorđe.",
};

constexpr std::array visitTexts = {
    u"Redovna kontrola. Oseća se dobro; preporučena šetnja i više tečnosti.",
    u"Bolovi u leđima posle dužeg sedenja. Vežbe istezanja dva puta dnevno, kontrola za mesec dana.",
    u"Prvi pregled. Uzeta anamneza, zakazan ultrazvuk.\r\nNalaz doneti na sledeću posetu.",
    u"Terapija nastavljena bez izmena. Pritisak 120/80, puls 72.",
};

// Takes one draw and reduces it by the list's length, so adding or removing an entry also changes
// which texts are picked for the same seed.
template <std::size_t N> std::u16string_view pick(const std::array<const char16_t*, N>& list, std::mt19937& random)
{
    return list[random() % N];
}

std::u16string digits(std::mt19937& random, int count)
{
    std::u16string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char16_t>(u'0' + random() % 10);
    return text;
}

// Decimal digits and a minus sign are ASCII, so each char widens directly to UTF-16.
std::u16string number(long long n)
{
    std::u16string text;
    for (const char c : std::to_string(n))
        text += static_cast<char16_t>(c);
    return text;
}

// Client 0 gets p1.kln. GeneratedFolder::visitsFile() builds the same name for the file on disk,
// and the two must agree.
std::u16string visitsName(int client)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
    // u"p" + std::u16string.
    std::u16string name(u"p");
    name += number(client + 1);
    name += u".kln";
    return name;
}

TKlijent makeClient(int i, std::mt19937& random)
{
    TKlijent k = NultiKlijent();
    // Clients 50, 150, 250 and so on get the rare surname; generateFolder() repeats this test to
    // count the hits, so change both together.
    const std::u16string_view last = i % 100 == 50 ? rareLastName : pick(lastNames, random);
    UpisiTekst(k.ImeIPrezime, std::u16string(pick(firstNames, random)) + u' ' + std::u16string(last));
    // Gives numbers such as 063/123-456 or 063/123-4567: the last group has three or four digits.
    UpisiTekst(
        k.Telefon, u"06" + digits(random, 1) + u'/' + digits(random, 3) + u'-' + digits(random, 3 + random() % 2));
    UpisiTekst(k.Adresa,
        std::u16string(pick(streets, random)) + u' ' + number(1 + random() % 180) + u", "
            + std::u16string(pick(towns, random)));
    if (random() % 5 == 0)
        UpisiTekst(k.Napomena, pick(notes, random));
    // Every record names a visits file, though at most three of those files are written.
    UpisiTekst(k.FajlPoseta, visitsName(i));
    return k;
}

class File {
public:
    explicit File(const std::string& path)
        : file_(std::fopen(path.c_str(), "wb"))
    {
        // Throwing here means the destructor does not run, so fclose never receives a null
        // pointer.
        if (!file_)
            throw std::runtime_error("cannot create " + path);
    }
    ~File() { std::fclose(file_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Stores the records as their raw memory image, so Record must be trivially copyable and its
    // layout is the file format. An empty vector writes nothing and does not throw.
    template <class Record> void write(const std::vector<Record>& records)
    {
        if (std::fwrite(records.data(), sizeof(Record), records.size(), file_) != records.size())
            throw std::runtime_error("short write");
    }

private:
    std::FILE* file_;
};

void writeVisits(const std::string& path, int count, std::mt19937& random)
{
    std::vector<TPoseta> visits;
    visits.reserve(static_cast<std::size_t>(count));
    // One visit every few days from 10 January 2000 on, always at a whole
    // quarter hour in working time.
    int day = 10;
    int month = 1;
    int year = 2000;
    for (int i = 0; i < count; ++i) {
        TPoseta p = NultaPoseta();
        // Pads to two digits, 7 becoming 07; valid for 0 to 99.
        const auto two = [](int n) {
            return std::u16string { static_cast<char16_t>(u'0' + n / 10), static_cast<char16_t>(u'0' + n % 10) };
        };
        // Hours run from 8 to 17 and minutes are 0, 15, 30 or 45, so the latest visit is at 17:45.
        const int hour = 8 + static_cast<int>(random() % 10);
        const int minute = 15 * static_cast<int>(random() % 4);
        UpisiTekst(p.Vreme, two(day) + u'.' + two(month) + u'.' + number(year) + u' ' + two(hour) + u':' + two(minute));
        UpisiTekst(p.Tekst, pick(visitTexts, random));
        visits.push_back(p);
        // At least one day is added, so the visits are in strictly rising date order.
        day += 1 + static_cast<int>(random() % 3);
        // Every month is treated as 28 days long, which keeps each date valid, February included.
        // Day 27 plus 3 gives 30, which becomes day 2 of the next month; a step of at most 3 never
        // needs a second subtraction.
        if (day > 28) {
            day -= 28;
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    // The temporary closes the file at the end of this statement, so it is complete when the
    // function returns.
    File(path).write(visits);
}

} // namespace

std::u16string GeneratedFolder::exeFolder() const
{
    return runtime::fromUtf8(root);
}

std::string GeneratedFolder::visitsFile(int client) const
{
    return root + "baza/p" + std::to_string(client + 1) + ".kln";
}

QString searchText()
{
    // The start of rareLastName in lower case, so the search finds it only when it ignores case.
    return QStringLiteral("vujoš");
}

GeneratedFolder generateFolder(const std::string& parent, int clients)
{
    GeneratedFolder folder;
    folder.clients = clients;
    folder.root = parent + "/clients-" + std::to_string(clients) + "/";
    folder.shownClient = clients > 0 ? clients - 1 : 0;
    // For 1,000 clients this is client 500, and the shown client is 999.
    folder.busyClient = clients / 2;
    std::filesystem::create_directories(folder.root + "baza");

    // The output of mt19937 is fixed by the C++ standard while that of the library's distributions
    // is not, which is why the helpers take plain remainders of it.
    std::mt19937 random(20100305u + static_cast<unsigned>(clients));
    {
        File file(folder.clientsFile());
        // Blocks bound the memory used: 100,000 clients go out as 24 full blocks and a last one of
        // 1,696.
        constexpr int chunk = 4096;
        std::vector<TKlijent> records;
        records.reserve(chunk);
        for (int i = 0; i < clients; ++i) {
            records.push_back(makeClient(i, random));
            // Read back from the record, so it is the name as stored.
            if (i == 0)
                folder.firstName = QString::fromUtf16(CitajTekst(records.back().ImeIPrezime).c_str());
            if (i % 100 == 50)
                ++folder.searchHits;
            // The second condition writes out the last, partly filled block.
            if (records.size() == chunk || i + 1 == clients) {
                file.write(records);
                records.clear();
            }
        }
    }
    if (clients == 0)
        return folder; // an empty clients file and no visits
    writeVisits(folder.visitsFile(0), VisitsOfShownClient, random);
    writeVisits(folder.visitsFile(folder.shownClient), VisitsOfShownClient, random);
    // Written last on purpose of order: with one or two clients the busy client is also the shown
    // one, and this call replaces that file, leaving VisitsOfBusyClient visits in it.
    writeVisits(folder.visitsFile(folder.busyClient), VisitsOfBusyClient, random);
    return folder;
}

void warmPageCache(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<char> buffer(1 << 20);
    // A short read ends the loop: a file of 2.5 MiB takes three reads, and one of exactly 2 MiB
    // also takes three, the last returning 0.
    while (std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size()) { }
    std::fclose(file);
}

// The clock belongs to the calling thread, so both readings of an interval must come from the same
// thread.
double cpuTime()
{
    timespec time {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

} // namespace belvora::bench

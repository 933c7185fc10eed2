// SPDX-License-Identifier: GPL-3.0-or-later
// The visits files: which names are accepted, creating, loading, writing and
// cutting.
#include "data/fajlovi_poseta.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/step_faults.h"
#include "tests/data/one_by_one.h"
#include "tests/data/prijave.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using belvora::CitajTekst;
using belvora::IshodPravljenja;
using belvora::NacinBrisanja;
using belvora::TPoseta;
using belvora::UpisiTekst;
using belvora::runtime::FileStep;
using belvora::runtime::IoStatus;
using belvora::runtime::StepFaults;
using belvora::runtime::toUtf8;
using belvora_test::listing;
using belvora_test::readBytes;
using belvora_test::writeBytes;
using Prijava = belvora_test::Prijave::Prijava;

namespace {

// A visits file is a plain run of TPoseta images, so sizes and offsets below are multiples of
// this.
constexpr std::size_t velicina = sizeof(TPoseta);

// Building on NultaPoseta() gives the bytes outside the two texts a known content, which the byte
// comparisons of whole files need.
TPoseta poseta(const std::u16string& vreme, const std::u16string& tekst = u"")
{
    TPoseta p = belvora::NultaPoseta();
    UpisiTekst(p.Vreme, vreme);
    UpisiTekst(p.Tekst, tekst);
    return p;
}

std::string bajtovi(const TPoseta& p)
{
    return { reinterpret_cast<const char*>(&p), velicina };
}

// Names that name no visits file, each with something the operations could
// wrongly touch: a file one folder up, the clients file, a file under the
// same name with another case.
const std::u16string losaImena[] = { u"", u"../p1.kln", u"Klijenti.kln", u"P1.kln", u"p1.kln.bak", u"x.kln" };

// The loading helper and the direct calls share prijave_, so a test that loops over cases has to
// clear the list before it expects an exact set of reports.
class FajloviPosetaTest : public ::testing::Test {
protected:
    // The data folder is a subfolder of the temporary folder, so that a name
    // reaching out of it stays inside what the test watches.
    void SetUp() override
    {
        // SetUp runs after the members are constructed, so folder_ already exists here. The
        // operations take bare names and work in the current directory, which is why the test
        // moves into podaci instead of passing a path.
        std::filesystem::create_directory("podaci");
        std::filesystem::current_path("podaci");
    }

    belvora_test::CleanIoState clean_;

    // Files that a wrong name could reach, with their bytes.
    void postaviMamce()
    {
        // These match the entries of losaImena except the empty name, which can have no file.
        // Their contents differ from one another, so a changed or swapped file shows up in
        // stanje().
        writeBytes("../p1.kln", bajtovi(poseta(u"gore")));
        writeBytes("Klijenti.kln", "klijenti");
        writeBytes("P1.kln", bajtovi(poseta(u"veliko P")));
        writeBytes("p1.kln.bak", "rezerva");
        writeBytes("x.kln", "x");
    }

    // Every file in the temporary folder with its bytes.
    std::vector<std::pair<std::string, std::string>> stanje() const
    {
        std::vector<std::pair<std::string, std::string>> sve;
        // The listing starts at folder_.path() and not at the working directory, because ../p1.kln
        // lies above podaci and has to be watched too.
        for (const std::string& ime : listing(folder_.path())) {
            const auto put = folder_.path() / ime;
            // A directory has no bytes to read, so it gets a fixed marker. It still appears under
            // its name, and a folder that is created or removed changes the result.
            sve.emplace_back(ime, std::filesystem::is_directory(put) ? "<folder>" : readBytes(put));
        }
        return sve;
    }

    // The records loaded; `cele` tells whether the load read the whole file.
    std::vector<TPoseta> ucitaj(const std::u16string& ime, bool* cele = nullptr)
    {
        // Records that arrived before a failure are kept and returned, so the length of the list
        // does not show whether the load was whole.
        std::vector<TPoseta> ucitane;
        const bool sve = belvora::CitajFajlPoseta(
            ime, prijave_, belvora_test::oneByOne<TPoseta>([&](const TPoseta& p) { ucitane.push_back(p); }));
        if (cele)
            *cele = sve;
        return ucitane;
    }

    belvora_test::TempFolder folder_;
    belvora_test::Prijave prijave_;
};

TEST(ImeFajlaPoseta, OnlyPlainNumberedNames)
{
    struct Case {
        std::u16string ime;
        bool jeste;
    };
    // The whole name has to match: a small p, at least one ASCII digit, then .kln in small
    // letters. p0.kln passes although the search for a free name starts at 1, while a digit from
    // another script, a trailing space or a path in front is refused.
    const Case cases[] = {
        { u"p1.kln", true },
        { u"p123.kln", true },
        { u"p0.kln", true },
        { u"", false },
        { u"p.kln", false },
        { u"P1.kln", false },
        { u"p1.KLN", false },
        { u"p1.kln.bak", false },
        { u"../p1.kln", false },
        { u"/tmp/p1.kln", false },
        { u"..\\p1.kln", false },
        { u"Klijenti.kln", false },
        { u"CON", false },
        { u"p1a.kln", false },
        { u"p-1.kln", false },
        { u"p 1.kln", false },
        { u"p1.kln ", false },
        { u"p١.kln", false },
        { u"p1kln", false },
        { u".kln", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.ime));
        EXPECT_EQ(belvora::JeImeFajlaPoseta(c.ime), c.jeste);
    }
}

TEST_F(FajloviPosetaTest, FreeNameIsTheFirstNumberWithoutAFile)
{
    struct Case {
        const char* what;
        std::vector<std::string> fajlovi;
        std::vector<std::string> folderi;
        std::u16string slobodno;
    };
    // In the hole case 1 and 3 are taken, so the answer is 2 and not 4. A folder named p2.kln does
    // not make 2 count as taken, even though making the file there then fails, as a later test
    // shows. p03.kln does not hold the number 3.
    const Case cases[] = {
        { "empty folder", {}, {}, u"p1.kln" },
        { "a hole", { "p1.kln", "p3.kln" }, {}, u"p2.kln" },
        { "a folder of that name does not count", { "p1.kln", "p3.kln" }, { "p2.kln" }, u"p2.kln" },
#ifdef _WIN32
        // Windows names are blind to case: P3.kln holds the name p3.kln.
        { "others do not count", { "p1.kln", "p2.kln", "P3.kln", "p03.kln" }, {}, u"p4.kln" },
#else
        { "others do not count", { "p1.kln", "p2.kln", "P3.kln", "p03.kln" }, {}, u"p3.kln" },
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // NadjiSlobodnoIme takes no folder and looks in the current directory, so a case gets a
        // fresh one of its own.
        std::filesystem::create_directory("slucaj");
        std::filesystem::current_path("slucaj");
        for (const std::string& ime : c.fajlovi)
            writeBytes(ime, "");
        for (const std::string& ime : c.folderi)
            std::filesystem::create_directory(ime);
        const auto pre = listing(".");

        // Both sides are turned into UTF-8 so that a mismatch is printed as readable text.
        EXPECT_EQ(toUtf8(belvora::NadjiSlobodnoIme()), toUtf8(c.slobodno));
        EXPECT_EQ(listing("."), pre) << "nothing is created";

        // The working directory must be left before it is removed, since some platforms refuse to
        // delete a directory that is in use. The checks above are non-fatal, so this step is
        // reached even when one of them fails.
        std::filesystem::current_path("..");
        std::filesystem::remove_all("slucaj");
    }
}

TEST_F(FajloviPosetaTest, MakingCreatesAnEmptyFile)
{
    EXPECT_EQ(belvora::NapraviFajlPoseta(u"p1.kln", prijave_), IshodPravljenja::Napravljen);
    EXPECT_TRUE(std::filesystem::is_regular_file("p1.kln"));
    EXPECT_EQ(std::filesystem::file_size("p1.kln"), 0u);
    EXPECT_TRUE(prijave_.lista.empty());
    // A number left in the shared status would be picked up by the next checkpoint and blamed on
    // an unrelated operation.
    EXPECT_EQ(IoStatus::peek(), 0);
}

TEST_F(FajloviPosetaTest, MakingNeverEmptiesAnExistingFile)
{
    const std::string sadrzaj = bajtovi(poseta(u"staro"));
    writeBytes("p4.kln", sadrzaj);
    // A taken name has its own outcome, apart from Greska, and is not reported, so the caller can
    // tell it from a real failure and try another name.
    EXPECT_EQ(belvora::NapraviFajlPoseta(u"p4.kln", prijave_), IshodPravljenja::ImeZauzeto);
    EXPECT_EQ(readBytes("p4.kln"), sadrzaj);
    EXPECT_TRUE(prijave_.lista.empty());
    EXPECT_EQ(IoStatus::peek(), 0);
}

TEST_F(FajloviPosetaTest, MakingFailsOnAFolderOfThatName)
{
    std::filesystem::create_directory("p2.kln");
    EXPECT_EQ(belvora::NapraviFajlPoseta(u"p2.kln", prijave_), IshodPravljenja::Greska);
    // Unlike an existing file, a folder in the way is an error and produces a report.
    EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { "p2.kln", IoStatus::NotOpen } }));
    EXPECT_TRUE(std::filesystem::is_directory("p2.kln"));
}

TEST_F(FajloviPosetaTest, MakingRefusesANameThatNamesNoVisitsFile)
{
    for (const std::u16string& ime : losaImena) {
        SCOPED_TRACE(toUtf8(ime));
        prijave_.lista.clear();
        // No decoy files are set up here, so a file made under one of these names would appear as
        // a new entry.
        const auto pre = stanje();
        EXPECT_EQ(belvora::NapraviFajlPoseta(ime, prijave_), IshodPravljenja::Greska);
        // The report carries the name exactly as it was given, even when it is empty or holds a
        // path.
        EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { toUtf8(ime), IoStatus::NotOpen } }));
        EXPECT_EQ(stanje(), pre) << "nothing is created";
    }
}

TEST_F(FajloviPosetaTest, LoadingHandsEveryRecordInOrder)
{
    const TPoseta posete[] = { poseta(u"01.01.2010", u"prva"), poseta(u"02.01.2010", u"druga"),
        poseta(u"03.01.2010 10:00", u"treća") };
    writeBytes("p7.kln", bajtovi(posete[0]) + bajtovi(posete[1]) + bajtovi(posete[2]));

    bool cele = false;
    const std::vector<TPoseta> ucitane = ucitaj(u"p7.kln", &cele);
    EXPECT_TRUE(cele);
    ASSERT_EQ(ucitane.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Comparing whole images also covers the bytes behind the texts, which a comparison of
        // Vreme and Tekst would miss.
        EXPECT_EQ(bajtovi(ucitane[i]), bajtovi(posete[i]));
    }
    EXPECT_TRUE(CitajTekst(ucitane[2].Tekst) == u"treća");
    EXPECT_TRUE(prijave_.lista.empty());
    EXPECT_EQ(IoStatus::peek(), 0);
}

// A load that stops early says so, whether at the open or at a read: the
// caller then knows that the list does not hold the file's visits from the
// stop on.
TEST_F(FajloviPosetaTest, ALoadThatStopsEarlySaysSo)
{
    const TPoseta posete[] = { poseta(u"01.01.2010", u"prva"), poseta(u"02.01.2010", u"druga") };
    writeBytes("p7.kln", bajtovi(posete[0]) + bajtovi(posete[1]));
    struct Case {
        const char* what;
        FileStep step;
        int nth;
        int number;
    };
    // The first case lets one read step through and fails the second with 100; the other fails the
    // very first open step with 5.
    const Case cases[] = {
        { "a failed read", FileStep::Read, 2, 100 },
        { "a failed open", FileStep::Bind, 1, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prijave_.lista.clear();
        StepFaults::arm(c.step, c.nth, c.number);
        bool cele = true;
        const std::vector<TPoseta> ucitane = ucitaj(u"p7.kln", &cele);
        // Disarming before the checks keeps a fault that did not fire from reaching the next case.
        StepFaults::disarm();
        EXPECT_FALSE(cele);
        // The exact count is left open: a failed open or read may leave none or one of the two
        // records, but not both.
        EXPECT_LT(ucitane.size(), 2u);
        EXPECT_FALSE(prijave_.lista.empty());
        // Takes any number the failed load left behind, so that the next case starts with a clear
        // status.
        IoStatus::checkpoint();
    }
}

TEST_F(FajloviPosetaTest, LoadingAMissingFileCreatesItEmpty)
{
    bool cele = false;
    EXPECT_TRUE(ucitaj(u"p12.kln", &cele).empty());
    // A missing file counts as a whole load of zero records, not as a failure.
    EXPECT_TRUE(cele);
    EXPECT_TRUE(std::filesystem::is_regular_file("p12.kln"));
    EXPECT_EQ(std::filesystem::file_size("p12.kln"), 0u);
    EXPECT_TRUE(prijave_.lista.empty());
}

TEST_F(FajloviPosetaTest, LoadingWithAFolderInThePlaceOfTheFileIsReported)
{
    std::filesystem::create_directory("p9.kln");
    EXPECT_TRUE(ucitaj(u"p9.kln").empty());
    EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { "p9.kln", IoStatus::NotOpen } }));
    EXPECT_TRUE(std::filesystem::is_directory("p9.kln"));
    // The load has already consumed the error number it reported, so nothing is left for a later
    // checkpoint.
    EXPECT_EQ(IoStatus::peek(), 0);
}

TEST_F(FajloviPosetaTest, LoadingANameThatNamesNoVisitsFileTouchesNothing)
{
    postaviMamce();
    const auto pre = stanje();
    for (const std::u16string& ime : losaImena) {
        SCOPED_TRACE(toUtf8(ime));
        EXPECT_TRUE(ucitaj(ime).empty());
    }
    EXPECT_EQ(stanje(), pre);
    // Loading passes over a refused name without a report, whereas writing reports it once and
    // cutting twice.
    EXPECT_TRUE(prijave_.lista.empty());
    EXPECT_EQ(IoStatus::peek(), 0);
}

TEST_F(FajloviPosetaTest, WritingPastTheEndLeavesZeroRecords)
{
    const TPoseta nova = poseta(u"05.03.2010 14:07", u"pregled");
    struct Case {
        const char* what;
        bool postoji;
    };
    for (const Case& c : { Case { "empty file", true }, Case { "missing file", false } }) {
        SCOPED_TRACE(c.what);
        // Removes the result of the previous pass. On the first pass there is no such file, and
        // remove then just returns false.
        std::filesystem::remove("p3.kln");
        if (c.postoji)
            writeBytes("p3.kln", "");
        // Index 2 in an empty or missing file puts two zero records in front of the new one, so
        // the file ends up three records long.
        belvora::UpisiUFajlPoseta(u"p3.kln", 2, nova, prijave_);
        EXPECT_EQ(readBytes("p3.kln"), std::string(2 * velicina, '\0') + bajtovi(nova));
        EXPECT_TRUE(prijave_.lista.empty());
    }

    // A write inside the file replaces just that record.
    const TPoseta zamena = poseta(u"06.03.2010");
    // Works on the file left by the last pass: record 0 stays zero, record 1 is replaced and
    // record 2 keeps nova.
    belvora::UpisiUFajlPoseta(u"p3.kln", 1, zamena, prijave_);
    EXPECT_EQ(readBytes("p3.kln"), std::string(velicina, '\0') + bajtovi(zamena) + bajtovi(nova));
    EXPECT_TRUE(prijave_.lista.empty());
}

TEST_F(FajloviPosetaTest, WritingUnderANameThatNamesNoVisitsFileIsReportedOnce)
{
    postaviMamce();
    const auto pre = stanje();
    for (const std::u16string& ime : losaImena) {
        SCOPED_TRACE(toUtf8(ime));
        prijave_.lista.clear();
        belvora::UpisiUFajlPoseta(ime, 0, poseta(u"nikad"), prijave_);
        // The list is cleared in each pass, so this demands exactly one report per name. Opening
        // and writing must not both report.
        EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { toUtf8(ime), IoStatus::NotOpen } }));
    }
    EXPECT_EQ(stanje(), pre);
    EXPECT_EQ(IoStatus::peek(), 0);
}

TEST_F(FajloviPosetaTest, DeletingCutsTheLastOrAllVisits)
{
    const std::string tri = bajtovi(poseta(u"1")) + bajtovi(poseta(u"2")) + bajtovi(poseta(u"3"));
    struct Case {
        const char* what;
        NacinBrisanja nacin;
        std::uintmax_t velicinaPosle;
    };
    // 8216 is two records of 4108 bytes. Being a literal and not 2 * velicina, it also fails the
    // test if the size of TPoseta changes.
    const Case cases[] = {
        { "the last", NacinBrisanja::Poslednja, 8216 },
        { "all", NacinBrisanja::Sve, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes("p5.kln", tri);
        // The 3 matches the three records just written. Cutting the last one leaves two, and
        // cutting all leaves an empty file that still exists.
        EXPECT_TRUE(belvora::SeciFajlPoseta(u"p5.kln", c.nacin, 3, prijave_));
        EXPECT_TRUE(std::filesystem::is_regular_file("p5.kln"));
        EXPECT_EQ(std::filesystem::file_size("p5.kln"), c.velicinaPosle);
        // For the first case the prefix is the first two records; for the second it is the empty
        // string.
        EXPECT_EQ(readBytes("p5.kln"), tri.substr(0, c.velicinaPosle)) << "the visits before stay as they were";
        EXPECT_TRUE(prijave_.lista.empty());
    }
}

TEST_F(FajloviPosetaTest, DeletingUnderANameThatNamesNoVisitsFileIsReportedTwice)
{
    postaviMamce();
    const auto pre = stanje();
    for (const std::u16string& ime : losaImena) {
        SCOPED_TRACE(toUtf8(ime));
        prijave_.lista.clear();
        EXPECT_FALSE(belvora::SeciFajlPoseta(ime, NacinBrisanja::Sve, 1, prijave_));
        // Two identical reports are expected for a single call, so callers that show them will
        // show the same message twice. The list is compared as a whole, and dropping one would
        // fail here.
        EXPECT_EQ(prijave_.lista,
            (std::vector<Prijava> { { toUtf8(ime), IoStatus::NotOpen }, { toUtf8(ime), IoStatus::NotOpen } }));
    }
    EXPECT_EQ(stanje(), pre);
}

TEST_F(FajloviPosetaTest, FailedCutIsReportedAndLeavesTheFile)
{
    const std::string dve = bajtovi(poseta(u"1")) + bajtovi(poseta(u"2"));
    writeBytes("p6.kln", dve);
    // The first truncate step fails with 29, and that number must reach the report unchanged. Here
    // one report is expected, not the two of a refused name.
    StepFaults::arm(FileStep::Truncate, 1, 29);
    EXPECT_FALSE(belvora::SeciFajlPoseta(u"p6.kln", NacinBrisanja::Poslednja, 2, prijave_));
    EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { "p6.kln", 29 } }));
    // Both records must survive, since a cut that fails may not leave a shortened file behind.
    EXPECT_EQ(readBytes("p6.kln"), dve);
}

} // namespace

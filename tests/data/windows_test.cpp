// SPDX-License-Identifier: GPL-3.0-or-later
// The clients file and the visits files beside other programs on Windows:
// handles that share the file for reading and writing get along with ours,
// a handle that does not makes our open fail, and that failure reaches the
// report as 103.
#include "data/baza_klijenata.h"
#include "data/fajlovi_poseta.h"
#include "platform/runtime/io_status.h"
#include "tests/data/one_by_one.h"
#include "tests/data/prijave.h"
#include "tests/runtime/temp_folder.h"
#include "tests/runtime/windows_handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using belvora::BazaKlijenata;
using belvora::CitajTekst;
using belvora::IshodPravljenja;
using belvora::NacinBrisanja;
using belvora::TKlijent;
using belvora::TPoseta;
using belvora::UpisiTekst;
using belvora::runtime::IoStatus;
using belvora_test::OtherHandle;
using belvora_test::readBytes;
using belvora_test::writeBytes;
using Prijava = belvora_test::Prijave::Prijava;

namespace {

// Sets a second handle, OtherHandle, beside the clients file and the visits files. Windows checks
// sharing for each handle, not for each process, so one process can play both programs. Where the
// other handle shares reading and writing, the tests look at the file through both sides while it
// stays open. Where it does not, they check the reports and then, once that handle is closed, that
// the bytes are unchanged.
constexpr DWORD sharedForAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

TKlijent klijent(const std::u16string& ime, const std::u16string& fajl = u"")
{
    TKlijent k = belvora::NultiKlijent();
    UpisiTekst(k.ImeIPrezime, ime);
    UpisiTekst(k.FajlPoseta, fajl);
    return k;
}

TPoseta poseta(const std::u16string& vreme)
{
    TPoseta p = belvora::NultaPoseta();
    UpisiTekst(p.Vreme, vreme);
    return p;
}

// One template serves clients and visits; sizeof on the reference gives the size of the record
// itself.
template <typename Record> std::string bajtovi(const Record& r)
{
    return { reinterpret_cast<const char*>(&r), sizeof r };
}

// A checkpoint consumes the pending number, so running one before and after each test keeps a
// failure from leaking into its neighbour.
class WindowsDeljenjeTest : public ::testing::Test {
protected:
    void SetUp() override { IoStatus::checkpoint(); }
    void TearDown() override { IoStatus::checkpoint(); }

    std::vector<std::u16string> ucitajKlijente()
    {
        std::vector<std::u16string> imena;
        // EXPECT_TRUE and not ASSERT_TRUE: the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(baza_.CitajKlijente(
            belvora_test::oneByOne<TKlijent>([&](const TKlijent& k) { imena.push_back(CitajTekst(k.ImeIPrezime)); })));
        return imena;
    }

    // The folder is declared first so that the file is closed before the
    // folder goes.
    belvora_test::TempFolder folder_;
    belvora_test::Prijave prijave_;
    BazaKlijenata baza_ { prijave_ };
};

TEST_F(WindowsDeljenjeTest, TheOpenClientsFileIsSharedWithAnotherProgram)
{
    ASSERT_TRUE(baza_.OtvoriBazu());
    // Opened second, this handle must allow the writing that ours already has, and ours must allow
    // what it asks for; otherwise the open fails.
    OtherHandle drugi("Klijenti.kln", sharedForAll);
    ASSERT_TRUE(drugi.isOpen()) << "error " << drugi.error();

    // Our write is seen through the other handle at once.
    const TKlijent ana = klijent(u"Ana Anić", u"p1.kln");
    baza_.Pozicioniraj(0);
    EXPECT_EQ(baza_.Upisi(ana), 0);
    // Read while baza_ is still open, so the record must have reached the file by the time Upisi
    // returned, not at the close.
    EXPECT_EQ(drugi.readAt(0, sizeof(TKlijent)), bajtovi(ana));

    // And the other program's write is seen by our load.
    const TKlijent bojan = klijent(u"Bojan Bojić", u"p2.kln");
    // The offset of one record is index 1, directly after Ana, so the load that follows finds two
    // records.
    drugi.writeAt(static_cast<long long>(sizeof(TKlijent)), bajtovi(bojan));
    EXPECT_EQ(ucitajKlijente(), (std::vector<std::u16string> { u"Ana Anić", u"Bojan Bojić" }));

    drugi.close();
    EXPECT_TRUE(baza_.ZatvoriBazu());
    EXPECT_TRUE(prijave_.lista.empty());
    EXPECT_EQ(readBytes("Klijenti.kln"), bajtovi(ana) + bajtovi(bojan));
}

TEST_F(WindowsDeljenjeTest, AClientsFileHeldWithoutSharingIsReportedAs103)
{
    const std::string sadrzaj = bajtovi(klijent(u"Ana"));
    writeBytes("Klijenti.kln", sadrzaj);
    // Sharing it for reading only is not enough: we write.
    for (const DWORD deli : { DWORD { 0 }, DWORD { FILE_SHARE_READ } }) {
        SCOPED_TRACE(deli);
        prijave_.lista.clear();
        // Lives for one turn, so the file is free again for the next handle and for the comparison
        // after the loop.
        OtherHandle drugi("Klijenti.kln", deli);
        ASSERT_TRUE(drugi.isOpen()) << "error " << drugi.error();

        // The system says 32, sharing violation; the positioning after the
        // failed open replaces it.
        EXPECT_FALSE(baza_.OtvoriBazu());
        EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { "Klijenti.kln", IoStatus::NotOpen } }));
        EXPECT_EQ(IoStatus::peek(), 0);
    }
    EXPECT_EQ(readBytes("Klijenti.kln"), sadrzaj);
}

// Runs each operation against a file held with no sharing at all. Load and write fail at one open
// and report once, both ways of cutting report twice, and making reports nothing.
TEST_F(WindowsDeljenjeTest, AVisitsFileHeldWithoutSharing)
{
    const std::string sadrzaj = bajtovi(poseta(u"01.02.2010")) + bajtovi(poseta(u"02.02.2010"));
    const std::vector<Prijava> jednom { { "p1.kln", IoStatus::NotOpen } };
    const std::vector<Prijava> dvaput { { "p1.kln", IoStatus::NotOpen }, { "p1.kln", IoStatus::NotOpen } };
    struct Case {
        const char* what;
        std::function<void(belvora_test::Prijave&)> radi;
        std::vector<Prijava> prijave;
    };
    const Case cases[] = {
        { "load",
            [](belvora_test::Prijave& p) {
                int ucitano = 0;
                belvora::CitajFajlPoseta(
                    u"p1.kln", p, belvora_test::oneByOne<TPoseta>([&](const TPoseta&) { ++ucitano; }));
                EXPECT_EQ(ucitano, 0);
            },
            jednom },
        { "write", [](belvora_test::Prijave& p) { belvora::UpisiUFajlPoseta(u"p1.kln", 2, poseta(u"nova"), p); },
            jednom },
        { "delete the last",
            [](belvora_test::Prijave& p) {
                EXPECT_FALSE(belvora::SeciFajlPoseta(u"p1.kln", NacinBrisanja::Poslednja, 2, p));
            },
            dvaput },
        { "delete all",
            [](belvora_test::Prijave& p) {
                EXPECT_FALSE(belvora::SeciFajlPoseta(u"p1.kln", NacinBrisanja::Sve, 2, p));
            },
            dvaput },
        // The file exists, so the name is taken: nothing to report.
        { "make",
            [](belvora_test::Prijave& p) {
                // The answer is the same as for a file that nobody holds: being unable to open it
                // does not turn a taken name into an error.
                EXPECT_EQ(belvora::NapraviFajlPoseta(u"p1.kln", p), IshodPravljenja::ImeZauzeto);
            },
            {} },
    };
    writeBytes("p1.kln", sadrzaj);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prijave_.lista.clear();
        {
            // The block closes this handle before the bytes are compared; with no sharing,
            // readBytes could not open the file either.
            OtherHandle drugi("p1.kln", 0);
            ASSERT_TRUE(drugi.isOpen()) << "error " << drugi.error();
            c.radi(prijave_);
            EXPECT_EQ(prijave_.lista, c.prijave);
            EXPECT_EQ(IoStatus::peek(), 0);
            // The search must go by whether the file exists, not by whether it opens, or it would
            // offer p1.kln.
            EXPECT_EQ(belvora::NadjiSlobodnoIme(), u"p2.kln") << "a held file still holds its name";
        }
        EXPECT_EQ(readBytes("p1.kln"), sadrzaj);
    }
}

// The other handle stays open through writing, loading and both cuts. Visits go from one to two,
// then back to one and to none, and the count passed to each cut follows: 2, then 1.
TEST_F(WindowsDeljenjeTest, AVisitsFileSharedByAnotherProgramIsWrittenAndCut)
{
    writeBytes("p1.kln", bajtovi(poseta(u"prva")));
    OtherHandle drugi("p1.kln", sharedForAll);
    ASSERT_TRUE(drugi.isOpen()) << "error " << drugi.error();

    const TPoseta druga = poseta(u"druga");
    belvora::UpisiUFajlPoseta(u"p1.kln", 1, druga, prijave_);
    EXPECT_EQ(drugi.readAt(static_cast<long long>(sizeof(TPoseta)), sizeof(TPoseta)), bajtovi(druga));

    std::vector<std::u16string> vremena;
    belvora::CitajFajlPoseta(u"p1.kln", prijave_,
        belvora_test::oneByOne<TPoseta>([&](const TPoseta& p) { vremena.push_back(CitajTekst(p.Vreme)); }));
    EXPECT_EQ(vremena, (std::vector<std::u16string> { u"prva", u"druga" }));

    EXPECT_TRUE(belvora::SeciFajlPoseta(u"p1.kln", NacinBrisanja::Poslednja, 2, prijave_));
    // The size is asked through the other handle, so the cut is visible there without reopening.
    EXPECT_EQ(drugi.size(), static_cast<long long>(sizeof(TPoseta)));
    EXPECT_TRUE(belvora::SeciFajlPoseta(u"p1.kln", NacinBrisanja::Sve, 1, prijave_));
    EXPECT_EQ(drugi.size(), 0);
    EXPECT_TRUE(prijave_.lista.empty());
}

} // namespace

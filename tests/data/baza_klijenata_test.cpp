// SPDX-License-Identifier: GPL-3.0-or-later
// The clients file: opening, loading, writing at an index, closing.
#include "data/baza_klijenata.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/step_faults.h"
#include "tests/data/one_by_one.h"
#include "tests/data/prijave.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using belvora::BazaKlijenata;
using belvora::CitajTekst;
using belvora::TKlijent;
using belvora::UpisiTekst;
using belvora::runtime::FileStep;
using belvora::runtime::IoStatus;
using belvora::runtime::StepFaults;
using belvora_test::readBytes;
using belvora_test::writeBytes;
using Prijava = belvora_test::Prijave::Prijava;

namespace {

// The files in these tests are bare sequences of TKlijent images with no header, so record i
// starts at byte i * velicina.
constexpr std::size_t velicina = sizeof(TKlijent);
const char* const imeFajla = "Klijenti.kln";

// Starts from NultiKlijent() because the tests compare whole records, and bytes left unset here
// would still take part in the comparison.
TKlijent klijent(const std::u16string& ime, const std::u16string& fajl = u"")
{
    TKlijent k = belvora::NultiKlijent();
    UpisiTekst(k.ImeIPrezime, ime);
    UpisiTekst(k.FajlPoseta, fajl);
    return k;
}

// The length is passed explicitly, since a record holds zero bytes that would otherwise end the
// string early.
std::string bajtovi(const TKlijent& k)
{
    return { reinterpret_cast<const char*>(&k), velicina };
}

// baza_ is constructed from prijave_ and must stay declared below it. The tests use the relative
// imeFajla, so they depend on the working directory being the temporary folder while they run.
class BazaKlijenataTest : public ::testing::Test {
protected:
    belvora_test::CleanIoState clean_;

    // Collects what CitajKlijente hands to the callback and returns it even when the load fails,
    // so a test that must tell a partial list from a whole one has to pass uspeh.
    std::vector<TKlijent> ucitaj(bool* uspeh = nullptr)
    {
        std::vector<TKlijent> ucitani;
        const bool ok =
            baza_.CitajKlijente(belvora_test::oneByOne<TKlijent>([&](const TKlijent& k) { ucitani.push_back(k); }));
        if (uspeh)
            *uspeh = ok;
        return ucitani;
    }

    // The folder is declared first so that the file is closed before the
    // folder goes.
    belvora_test::TempFolder folder_;
    belvora_test::Prijave prijave_;
    BazaKlijenata baza_ { prijave_ };
};

TEST_F(BazaKlijenataTest, MissingFileIsCreatedEmpty)
{
    EXPECT_TRUE(baza_.OtvoriBazu());
    EXPECT_TRUE(std::filesystem::is_regular_file(imeFajla));
    EXPECT_EQ(std::filesystem::file_size(imeFajla), 0u);
    bool uspeh = false;
    // An empty list alone could also mean a failed load, so uspeh starts as false and the load has
    // to turn it true.
    EXPECT_TRUE(ucitaj(&uspeh).empty());
    EXPECT_TRUE(uspeh);
    EXPECT_TRUE(baza_.ZatvoriBazu());
    EXPECT_TRUE(prijave_.lista.empty());
}

TEST_F(BazaKlijenataTest, LoadsEveryWholeRecordInOrder)
{
    const TKlijent prvi = klijent(u"Ana Anić", u"p1.kln");
    const TKlijent drugi = klijent(u"Đorđe Đokić", u"p2.kln");
    struct Case {
        const char* what;
        std::string sadrzaj;
        std::vector<std::u16string> imena;
    };
    // In the third case the file is 2.5 records long. The trailing half is not handed over, does
    // not make the load fail and is not reported, and it is still in the file after closing.
    const Case cases[] = {
        { "no records", "", {} },
        { "two records", bajtovi(prvi) + bajtovi(drugi), { u"Ana Anić", u"Đorđe Đokić" } },
        { "two and a half records", bajtovi(prvi) + bajtovi(drugi) + bajtovi(prvi).substr(0, velicina / 2),
            { u"Ana Anić", u"Đorđe Đokić" } },
    };
    // One baza_ goes through all the cases, so closing at the end of a pass must leave it ready to
    // be opened again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(imeFajla, c.sadrzaj);
        ASSERT_TRUE(baza_.OtvoriBazu());
        bool uspeh = false;
        const std::vector<TKlijent> ucitani = ucitaj(&uspeh);
        EXPECT_TRUE(uspeh);
        ASSERT_EQ(ucitani.size(), c.imena.size());
        for (std::size_t i = 0; i < ucitani.size(); ++i) {
            EXPECT_TRUE(CitajTekst(ucitani[i].ImeIPrezime) == c.imena[i]) << i;
            EXPECT_EQ(bajtovi(ucitani[i]), c.sadrzaj.substr(i * velicina, velicina)) << i;
        }
        EXPECT_TRUE(baza_.ZatvoriBazu());
        EXPECT_EQ(readBytes(imeFajla), c.sadrzaj) << "loading changes nothing";
        EXPECT_TRUE(prijave_.lista.empty());
    }
}

TEST_F(BazaKlijenataTest, ModifiedFlagIsNormalisedAndTheReservedByteCarried)
{
    TKlijent sacuvan = klijent(u"Sedam", u"p1.kln");
    // 7 is neither 0 nor 1, so reading back 1 shows that the flag was converted on load.
    sacuvan.Izmenjen = 7;
    sacuvan.Rezervisano = 0xC3;
    TKlijent neizmenjen = klijent(u"Nula", u"p2.kln");
    neizmenjen.Rezervisano = 0x01;
    writeBytes(imeFajla, bajtovi(sacuvan) + bajtovi(neizmenjen));

    ASSERT_TRUE(baza_.OtvoriBazu());
    const std::vector<TKlijent> ucitani = ucitaj();
    ASSERT_EQ(ucitani.size(), 2u);
    EXPECT_EQ(ucitani[0].Izmenjen, 1);
    EXPECT_EQ(ucitani[0].Rezervisano, 0xC3);
    EXPECT_EQ(ucitani[1].Izmenjen, 0);
    EXPECT_EQ(ucitani[1].Rezervisano, 0x01);

    // Write the loaded records back the other way round.
    baza_.Pozicioniraj(0);
    // The records change places so that their reserved bytes must move too. Writing them back
    // where they came from could not tell a carried byte from one left untouched on disk.
    EXPECT_EQ(baza_.Upisi(ucitani[1]), 0);
    baza_.Pozicioniraj(1);
    EXPECT_EQ(baza_.Upisi(ucitani[0]), 0);
    const std::string posle = readBytes(imeFajla);
    ASSERT_EQ(posle.size(), 2 * velicina);
    // The reserved byte is the last of a record and the flag is the one before it, hence velicina
    // - 1 for record 0, and 2 * velicina - 1 and 2 * velicina - 2 for record 1.
    EXPECT_EQ(posle[velicina - 1], '\x01');
    // Where char is signed, 0xC3 would compare as -61 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(posle[2 * velicina - 1]), 0xC3);
    EXPECT_EQ(posle[2 * velicina - 2], '\x01') << "the normalised flag is what is written";
    EXPECT_TRUE(prijave_.lista.empty());
}

TEST_F(BazaKlijenataTest, WritePastTheEndLeavesZeroRecords)
{
    const TKlijent prvi = klijent(u"Prvi");
    const TKlijent drugi = klijent(u"Drugi");
    const TKlijent peti = klijent(u"Peti", u"p5.kln");
    writeBytes(imeFajla, bajtovi(prvi) + bajtovi(drugi));

    ASSERT_TRUE(baza_.OtvoriBazu());
    // With two records on disk, index 4 skips indexes 2 and 3, which must come out as zero bytes,
    // making five records in all.
    baza_.Pozicioniraj(4);
    EXPECT_EQ(baza_.Upisi(peti), 0);

    EXPECT_EQ(readBytes(imeFajla), bajtovi(prvi) + bajtovi(drugi) + std::string(2 * velicina, '\0') + bajtovi(peti));
    const std::vector<TKlijent> ucitani = ucitaj();
    ASSERT_EQ(ucitani.size(), 5u);
    // A zero record is handed over with an empty name rather than skipped, so list indexes keep
    // matching file positions.
    EXPECT_TRUE(CitajTekst(ucitani[2].ImeIPrezime).empty());
    EXPECT_TRUE(CitajTekst(ucitani[4].FajlPoseta) == u"p5.kln");
    EXPECT_TRUE(prijave_.lista.empty());
}

TEST_F(BazaKlijenataTest, DirectoryInThePlaceOfTheFile)
{
    std::filesystem::create_directory(imeFajla);
    EXPECT_FALSE(baza_.OtvoriBazu());
    EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { imeFajla, IoStatus::NotOpen } }));

    EXPECT_TRUE(ucitaj().empty());
    EXPECT_TRUE(std::filesystem::is_directory(imeFajla));
}

TEST_F(BazaKlijenataTest, ClosingAFileNeverOpenedIsReported)
{
    EXPECT_FALSE(baza_.ZatvoriBazu());
    EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { imeFajla, IoStatus::NotOpen } }));
    EXPECT_FALSE(std::filesystem::exists(imeFajla));
}

TEST_F(BazaKlijenataTest, FailedPositioningWritesNothingAndKeepsItsNumber)
{
    const TKlijent prvi = klijent(u"Prvi");
    const TKlijent drugi = klijent(u"Drugi");
    const std::string sadrzaj = bajtovi(prvi) + bajtovi(drugi);
    writeBytes(imeFajla, sadrzaj);
    ASSERT_TRUE(baza_.OtvoriBazu());

    // The first positioning step fails with number 9. The fault is disarmed before the write, so
    // the write can fail only because of the earlier positioning.
    StepFaults::arm(FileStep::Position, 1, 9);
    baza_.Pozicioniraj(1);
    StepFaults::disarm();
    // Between the two steps the save creates the visits file, whose
    // checkpoint consumes the positioning's number.
    EXPECT_EQ(IoStatus::checkpoint(), 9);

    const TKlijent novi = klijent(u"Novi");
    // The checkpoint above has already taken the 9 from the shared status, so Upisi must get it
    // from what baza_ kept. Otherwise the write would go ahead at a position that was never set.
    EXPECT_EQ(baza_.Upisi(novi), 9);
    EXPECT_EQ(readBytes(imeFajla), sadrzaj);

    // The next positioning that works lets the write through.
    baza_.Pozicioniraj(1);
    EXPECT_EQ(baza_.Upisi(novi), 0);
    EXPECT_EQ(readBytes(imeFajla), bajtovi(prvi) + bajtovi(novi));
    EXPECT_TRUE(prijave_.lista.empty());
}

// A load that stopped at a read error: records from the stop on were never
// loaded, so no write reaches them for as long as the file is open, while a
// loaded record is still written in place.
TEST_F(BazaKlijenataTest, AfterALoadThatStoppedNothingIsWrittenAtOrPastTheStop)
{
    const TKlijent prvi = klijent(u"Prvi", u"p1.kln");
    const TKlijent drugi = klijent(u"Drugi", u"p2.kln");
    const TKlijent treci = klijent(u"Treći", u"p3.kln");
    const std::string sadrzaj = bajtovi(prvi) + bajtovi(drugi) + bajtovi(treci);
    writeBytes(imeFajla, sadrzaj);
    ASSERT_TRUE(baza_.OtvoriBazu());
    EXPECT_TRUE(baza_.SmeUpis(5)) << "before any load, as after a whole one";

    StepFaults::arm(FileStep::Read, 2, 100);
    // Starts as true so that only the load can make it false.
    bool uspeh = true;
    const std::vector<TKlijent> ucitani = ucitaj(&uspeh);
    StepFaults::disarm();
    ASSERT_FALSE(uspeh);
    // The stop is taken from how many records arrived. Both 1 and 2 will do: they leave a loaded
    // record before the stop and an unloaded one at it.
    const auto stop = static_cast<std::int64_t>(ucitani.size());
    ASSERT_GT(stop, 0);
    ASSERT_LT(stop, 3);
    EXPECT_EQ(prijave_.lista, (std::vector<Prijava> { { imeFajla, 100 } }));

    const TKlijent novi = klijent(u"Novi");
    // With a stop of 1 the indexes are 1, 2 and 7: the stop itself, a later record and a place
    // past the end of the three-record file.
    for (const std::int64_t index : { stop, stop + 1, std::int64_t { 7 } }) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(baza_.SmeUpis(index));
        baza_.Pozicioniraj(index);
        // The refusal has its own code and must not leave a number in the shared status, which the
        // peek after the loop checks.
        EXPECT_EQ(baza_.Upisi(novi), BazaKlijenata::NijeUcitano);
        EXPECT_EQ(readBytes(imeFajla), sadrzaj);
    }
    EXPECT_EQ(IoStatus::peek(), 0);

    // A loaded record is written in place.
    ASSERT_TRUE(baza_.SmeUpis(stop - 1));
    baza_.Pozicioniraj(stop - 1);
    EXPECT_EQ(baza_.Upisi(novi), 0);
    EXPECT_EQ(readBytes(imeFajla).substr(static_cast<std::size_t>(stop - 1) * velicina, velicina), bajtovi(novi));
    // Compares everything from the stop to the end of the file, so a write that spilled over into
    // the unloaded records would show.
    EXPECT_EQ(readBytes(imeFajla).substr(static_cast<std::size_t>(stop) * velicina),
        sadrzaj.substr(static_cast<std::size_t>(stop) * velicina));
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Loading into a destination that gives room for a few records at a time,
// as the lists do: every record arrives once, in order, and a failed read
// keeps exactly the records before it.
#include "data/fajlovi_poseta.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/step_faults.h"
#include "tests/data/prijave.h"
#include "tests/runtime/clean_io_state.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using belvora::CitajTekst;
using belvora::Odrediste;
using belvora::TPoseta;
using belvora::runtime::FileStep;
using belvora::runtime::IoStatus;
using belvora::runtime::StepFaults;
using belvora_test::writeBytes;
using Prijava = belvora_test::Prijave::Prijava;

namespace {

struct Slucaj {
    const char* ime;
    std::size_t soba; // records of room given at a time
    int neuspeliCitanje; // the nth read step fails with 77; 0: none
    std::size_t ocekivano; // records taken
    std::vector<Prijava> prijave;
};

const Slucaj slucajevi[] = {
    { "SobaZaTri", 3, 0, 10, {} },
    { "SobaZaJedan", 1, 0, 10, {} },
    { "SobaVecaOdFajla", 64, 0, 10, {} },
    { "GreskaUSredini", 3, 5, 4, { { "p1.kln", 77 } } },
    { "GreskaNaPocetkuSobe", 3, 4, 3, { { "p1.kln", 77 } } },
    // The read stops after records of its room: each of them is taken.
    { "GreskaNaKrajuSobe", 3, 6, 5, { { "p1.kln", 77 } } },
    { "GreskaUVelikojSobi", 64, 5, 4, { { "p1.kln", 77 } } },
};

class Odredista : public ::testing::TestWithParam<Slucaj> {
protected:
    belvora_test::CleanIoState clean_;
    belvora_test::TempFolder folder_;
};

TEST_P(Odredista, SvakiZapisStizeJednomIRedom)
{
    const Slucaj& s = GetParam();
    // Ten visits and a partial eleventh, which is never read.
    std::string bajtovi;
    for (int i = 0; i < 10; ++i) {
        TPoseta p = belvora::NultaPoseta();
        belvora::UpisiTekst(p.Vreme, u"poseta " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        bajtovi.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
    bajtovi += std::string(100, 'x');
    writeBytes("p1.kln", bajtovi);

    std::vector<TPoseta> soba(64);
    std::size_t iskorisceno = 0; // committed records at the start of the room
    std::vector<std::u16string> primljene;
    const Odrediste<TPoseta> odrediste {
        [&] {
            iskorisceno = 0;
            return std::span<TPoseta>(soba.data(), s.soba);
        },
        [&](const TPoseta& p) {
            EXPECT_EQ(&p, &soba[iskorisceno++]) << "records are taken from the start of the room, in order";
            primljene.push_back(CitajTekst(p.Vreme));
        },
    };
    if (s.neuspeliCitanje > 0)
        StepFaults::arm(FileStep::Read, s.neuspeliCitanje, 77);
    belvora_test::Prijave prijave;
    belvora::CitajFajlPoseta(u"p1.kln", prijave, odrediste);

    ASSERT_EQ(primljene.size(), s.ocekivano);
    for (std::size_t i = 0; i < primljene.size(); ++i)
        EXPECT_EQ(primljene[i], u"poseta " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    EXPECT_EQ(prijave.lista, s.prijave);
    EXPECT_EQ(IoStatus::peek(), 0);
}

// A number recorded while records are taken stops the loading at the next
// checkpoint, as reading record by record would: the record after is not
// taken.
TEST_F(Odredista, ABrojZabelezenUzPrimanjeZaustavljaUcitavanje)
{
    std::string bajtovi;
    for (int i = 0; i < 6; ++i) {
        TPoseta p = belvora::NultaPoseta();
        belvora::UpisiTekst(p.Vreme, std::u16string(1, static_cast<char16_t>(u'a' + i)));
        bajtovi.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
    writeBytes("p1.kln", bajtovi);

    std::vector<TPoseta> soba(4);
    std::vector<std::u16string> primljene;
    const Odrediste<TPoseta> odrediste {
        [&] { return std::span<TPoseta>(soba); },
        [&](const TPoseta& p) {
            primljene.push_back(CitajTekst(p.Vreme));
            if (primljene.size() == 2)
                IoStatus::record(55);
        },
    };
    belvora_test::Prijave prijave;
    belvora::CitajFajlPoseta(u"p1.kln", prijave, odrediste);
    EXPECT_EQ(primljene, (std::vector<std::u16string> { u"a", u"b" }));
    EXPECT_EQ(prijave.lista, (std::vector<Prijava> { { "p1.kln", 55 } }));
    EXPECT_EQ(IoStatus::peek(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Slucajevi, Odredista, ::testing::ValuesIn(slucajevi), [](const auto& info) { return std::string(info.param.ime); });

} // namespace

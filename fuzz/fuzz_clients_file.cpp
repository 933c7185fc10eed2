// SPDX-License-Identifier: GPL-3.0-or-later
// The clients file as someone else may have left it: any bytes at all.
// Opening, loading and closing must read exactly the whole records the file
// holds, byte for byte, report nothing for a readable regular file, and leave
// the file as it was.

#include "fuzz_support.h"

#include "data/baza_klijenata.h"
#include "data/zapisi.h"
#include "platform/runtime/io_status.h"
#include "tests/data/one_by_one.h"

#include <cstring>

using namespace belvora;

namespace {

// Every text field reads as its units up to the first NUL, or all of them.
void checkText(const char16_t* field, std::size_t width)
{
    const std::u16string text = CitajTekst(field, width);
    FUZZ_CHECK(text.size() <= width);
    FUZZ_CHECK(text.compare(0, text.size(), field, text.size()) == 0);
    FUZZ_CHECK(text.size() == width || field[text.size()] == u'\0');
    FUZZ_CHECK(text.find(u'\0') == std::u16string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::PrivateFolder folder({ "Klijenti.kln" });
    fuzz::writeFile("Klijenti.kln", data, size);
    runtime::IoStatus::checkpoint();

    fuzz::Prijave prijave;
    std::vector<TKlijent> procitani;
    {
        BazaKlijenata baza(prijave);
        FUZZ_CHECK(baza.OtvoriBazu());
        FUZZ_CHECK(baza.CitajKlijente(
            belvora_test::oneByOne<TKlijent>([&](const TKlijent& klijent) { procitani.push_back(klijent); })));
        FUZZ_CHECK(baza.ZatvoriBazu());
    }
    FUZZ_CHECK(prijave.primljene.empty());
    FUZZ_CHECK(runtime::IoStatus::peek() == 0);

    FUZZ_CHECK(procitani.size() == size / sizeof(TKlijent));
    for (std::size_t i = 0; i < procitani.size(); ++i) {
        const TKlijent& klijent = procitani[i];
        const std::uint8_t* izFajla = data + i * sizeof(TKlijent);
        const std::uint8_t bajtIzmenjen = izFajla[offsetof(TKlijent, Izmenjen)];

        TKlijent ocekivan;
        std::memcpy(&ocekivan, izFajla, sizeof ocekivan);
        ocekivan.Izmenjen = bajtIzmenjen != 0 ? 1 : 0;
        FUZZ_CHECK(std::memcmp(&klijent, &ocekivan, sizeof klijent) == 0);
        FUZZ_CHECK(JeIzmenjen(klijent) == (bajtIzmenjen != 0));

        checkText(klijent.ImeIPrezime, std::size(klijent.ImeIPrezime));
        checkText(klijent.Telefon, std::size(klijent.Telefon));
        checkText(klijent.Adresa, std::size(klijent.Adresa));
        checkText(klijent.Napomena, std::size(klijent.Napomena));
        checkText(klijent.FajlPoseta, std::size(klijent.FajlPoseta));
    }

    // Loading never writes: the partial last record and every byte stay.
    const std::vector<std::uint8_t> posle = fuzz::readFile("Klijenti.kln");
    FUZZ_CHECK(posle.size() == size);
    FUZZ_CHECK(size == 0 || std::memcmp(posle.data(), data, size) == 0);
    return 0;
}

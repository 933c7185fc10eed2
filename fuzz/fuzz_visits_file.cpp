// SPDX-License-Identifier: GPL-3.0-or-later
// A visits file with any bytes in it. Loading must hand over exactly the
// whole records, byte for byte, and change nothing; deleting the last visit
// must cut the file to one record fewer than were loaded, and deleting all of
// them must empty it.

#include "fuzz_support.h"

#include "data/fajlovi_poseta.h"
#include "data/zapisi.h"
#include "platform/runtime/io_status.h"
#include "tests/data/one_by_one.h"

#include <cstring>

using namespace belvora;

namespace {
const std::u16string ime = u"p1.kln";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::PrivateFolder folder({ "p1.kln" });
    fuzz::writeFile("p1.kln", data, size);
    runtime::IoStatus::checkpoint();

    fuzz::Prijave prijave;
    std::vector<TPoseta> posete;
    CitajFajlPoseta(
        ime, prijave, belvora_test::oneByOne<TPoseta>([&](const TPoseta& poseta) { posete.push_back(poseta); }));
    FUZZ_CHECK(prijave.primljene.empty());
    FUZZ_CHECK(runtime::IoStatus::peek() == 0);

    const std::size_t broj = size / sizeof(TPoseta);
    FUZZ_CHECK(posete.size() == broj);
    for (std::size_t i = 0; i < broj; ++i)
        FUZZ_CHECK(std::memcmp(&posete[i], data + i * sizeof(TPoseta), sizeof(TPoseta)) == 0);

    std::vector<std::uint8_t> fajl = fuzz::readFile("p1.kln");
    FUZZ_CHECK(fajl.size() == size);
    FUZZ_CHECK(size == 0 || std::memcmp(fajl.data(), data, size) == 0);

    // The delete runs only on a non-empty visit list, with its length.
    if (broj == 0)
        return 0;

    FUZZ_CHECK(SeciFajlPoseta(ime, NacinBrisanja::Poslednja, static_cast<std::int64_t>(broj), prijave));
    FUZZ_CHECK(prijave.primljene.empty());
    fajl = fuzz::readFile("p1.kln");
    FUZZ_CHECK(fajl.size() == (broj - 1) * sizeof(TPoseta));
    FUZZ_CHECK(fajl.empty() || std::memcmp(fajl.data(), data, fajl.size()) == 0);

    if (broj > 1) {
        FUZZ_CHECK(SeciFajlPoseta(ime, NacinBrisanja::Sve, static_cast<std::int64_t>(broj - 1), prijave));
        FUZZ_CHECK(prijave.primljene.empty());
        FUZZ_CHECK(fuzz::readFile("p1.kln").empty());
    }
    FUZZ_CHECK(runtime::IoStatus::peek() == 0);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A journal beside a visits file with any bytes in it, as a crash or a user
// could leave one. Opening the file must take it away, and may change at most
// one whole record of the file, and only to the record of a journal that is
// whole and checks out; everything the load hands over is what the file then
// holds.

#include "fuzz_support.h"

#include "data/fajlovi_poseta.h"
#include "data/zapisi.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/journal.h"
#include "tests/data/one_by_one.h"

#include <unistd.h>

#include <cstring>

using namespace belvora;

namespace {
const std::u16string ime = u"p1.kln";
constexpr std::size_t broj = 3;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::PrivateFolder folder({ "p1.kln", "p1.kln.jrn" });
    std::vector<std::uint8_t> staro(broj * sizeof(TPoseta));
    for (std::size_t i = 0; i < staro.size(); ++i)
        staro[i] = static_cast<std::uint8_t>(0x30 + i / sizeof(TPoseta));
    fuzz::writeFile("p1.kln", staro.data(), staro.size());
    fuzz::writeFile("p1.kln.jrn", data, size);
    runtime::IoStatus::checkpoint();

    fuzz::Prijave prijave;
    std::vector<TPoseta> posete;
    CitajFajlPoseta(
        ime, prijave, belvora_test::oneByOne<TPoseta>([&](const TPoseta& poseta) { posete.push_back(poseta); }));
    FUZZ_CHECK(prijave.primljene.empty());
    FUZZ_CHECK(runtime::IoStatus::peek() == 0);
    FUZZ_CHECK(::access("p1.kln.jrn", F_OK) != 0);

    const std::vector<std::uint8_t> fajl = fuzz::readFile("p1.kln");
    FUZZ_CHECK(fajl.size() == staro.size());
    FUZZ_CHECK(posete.size() == broj);
    std::size_t izmenjenih = 0;
    for (std::size_t i = 0; i < broj; ++i) {
        const std::uint8_t* zapis = fajl.data() + i * sizeof(TPoseta);
        FUZZ_CHECK(std::memcmp(&posete[i], zapis, sizeof(TPoseta)) == 0);
        if (std::memcmp(zapis, staro.data() + i * sizeof(TPoseta), sizeof(TPoseta)) == 0)
            continue;
        ++izmenjenih;
        // Only a whole journal of this file's records, at this record, with
        // a checksum that holds.
        constexpr std::size_t zaglavlje = runtime::Journal::headerSize;
        FUZZ_CHECK(size == zaglavlje + sizeof(TPoseta) + runtime::Journal::checksumSize);
        FUZZ_CHECK(std::memcmp(data, runtime::Journal::tag, sizeof runtime::Journal::tag) == 0);
        std::uint64_t pomak = 0;
        std::memcpy(&pomak, data + 16, sizeof pomak);
        FUZZ_CHECK(pomak == i * sizeof(TPoseta));
        FUZZ_CHECK(std::memcmp(zapis, data + zaglavlje, sizeof(TPoseta)) == 0);
        std::uint64_t zbir = 0;
        std::memcpy(&zbir, data + zaglavlje + sizeof(TPoseta), sizeof zbir);
        FUZZ_CHECK(zbir == runtime::Journal::checksum(data, zaglavlje + sizeof(TPoseta)));
    }
    FUZZ_CHECK(izmenjenih <= 1);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// A journal beside a visits file, as a crash, a hostile folder or a user
// could leave one, built from the input so that most of them check out and
// reach the replay. Opening the file must take the journal away, must never
// grow the file by more than one record nor change it outside that record,
// and may change that record only to the one the journal holds; everything
// the load hands over is what the file then holds.
//
// The input:
//   byte 0    how the journal is made (the bits below)
//   byte 1    the visits file's whole records, 0 to 3
//   byte 2    the bytes of a partial record after them
//   the rest  the journal: taken as it is (raw), or as its header and two
//             records, cut or padded to that size, with its checksum added

#include "fuzz_support.h"

#include "data/fajlovi_poseta.h"
#include "data/zapisi.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/journal.h"
#include "tests/data/one_by_one.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

using namespace belvora;
using runtime::Journal;

namespace {

const std::u16string ime = u"p1.kln";
constexpr std::size_t velicina = sizeof(TPoseta);

enum Nacin : std::uint8_t {
    // The rest of the input is the journal, checksum and all.
    Sirov = 1,
    // The tag, version and record size are the input's, not this file's.
    SvojeZaglavlje = 2,
    // The offset is a record index (its first byte, up to 5), and the
    // recorded length the file's own.
    IndeksZapisa = 4,
    // The recorded length is the offset.
    DuzinaJePomak = 8,
    // The old record is what the file holds at the offset, as a write would
    // have stored it.
    StaroIzFajla = 16,
};

void put64(std::uint8_t* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t get64(const std::uint8_t* at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t nacin = data[0];
    const std::size_t zapisa = data[1] % 4;
    std::vector<std::uint8_t> staro(zapisa * velicina + data[2], 'z');
    for (std::size_t i = 0; i < zapisa * velicina; ++i)
        staro[i] = static_cast<std::uint8_t>(0x30 + i / velicina);
    data += 3;
    size -= 3;

    std::vector<std::uint8_t> dnevnik(data, data + size);
    if ((nacin & Sirov) == 0) {
        const std::size_t telo = Journal::headerSize + 2 * velicina;
        dnevnik.resize(telo, 0);
        if ((nacin & SvojeZaglavlje) == 0) {
            std::memcpy(dnevnik.data(), Journal::tag, sizeof Journal::tag);
            const std::uint32_t zaglavlje[2] = { Journal::version, static_cast<std::uint32_t>(velicina) };
            for (int i = 0; i < 8; ++i)
                dnevnik[8 + i] = static_cast<std::uint8_t>(zaglavlje[i / 4] >> (8 * (i % 4)));
        }
        if ((nacin & IndeksZapisa) != 0) {
            put64(dnevnik.data() + 16, dnevnik[16] % 6 * velicina);
            put64(dnevnik.data() + 24, staro.size());
        }
        if ((nacin & DuzinaJePomak) != 0)
            put64(dnevnik.data() + 24, get64(dnevnik.data() + 16));
        if ((nacin & StaroIzFajla) != 0) {
            const std::uint64_t pomak = get64(dnevnik.data() + 16);
            std::uint8_t* u = dnevnik.data() + Journal::headerSize + velicina;
            std::fill(u, u + velicina, 0);
            if (pomak < staro.size())
                std::copy_n(staro.data() + pomak, std::min<std::uint64_t>(velicina, staro.size() - pomak), u);
        }
        dnevnik.resize(telo + Journal::checksumSize);
        put64(dnevnik.data() + telo, Journal::checksum(dnevnik.data(), telo));
    }

    const fuzz::PrivateFolder folder({ "p1.kln", "p1.kln.jrn" });
    fuzz::writeFile("p1.kln", staro.data(), staro.size());
    fuzz::writeFile("p1.kln.jrn", dnevnik.data(), dnevnik.size());
    runtime::IoStatus::checkpoint();

    fuzz::Prijave prijave;
    std::vector<TPoseta> posete;
    CitajFajlPoseta(
        ime, prijave, belvora_test::oneByOne<TPoseta>([&](const TPoseta& poseta) { posete.push_back(poseta); }));
    FUZZ_CHECK(prijave.primljene.empty());
    FUZZ_CHECK(runtime::IoStatus::peek() == 0);
    FUZZ_CHECK(::access("p1.kln.jrn", F_OK) != 0);

    // The length first: a file grown far must not be read whole.
    struct stat st { };
    FUZZ_CHECK(::stat("p1.kln", &st) == 0);
    FUZZ_CHECK(static_cast<std::uint64_t>(st.st_size) <= staro.size() + velicina);
    const std::vector<std::uint8_t> fajl = fuzz::readFile("p1.kln");
    FUZZ_CHECK(fajl.size() >= staro.size());
    FUZZ_CHECK(posete.size() == fajl.size() / velicina);
    for (std::size_t i = 0; i < posete.size(); ++i)
        FUZZ_CHECK(std::memcmp(&posete[i], fajl.data() + i * velicina, velicina) == 0);
    if (fajl == staro)
        return 0;

    // Changed: only by a whole journal that checks out, and only in its
    // record, which now holds the journal's.
    const std::size_t telo = Journal::headerSize + 2 * velicina;
    FUZZ_CHECK(dnevnik.size() == telo + Journal::checksumSize);
    FUZZ_CHECK(std::memcmp(dnevnik.data(), Journal::tag, sizeof Journal::tag) == 0);
    FUZZ_CHECK(get64(dnevnik.data() + telo) == Journal::checksum(dnevnik.data(), telo));
    const std::uint64_t pomak = get64(dnevnik.data() + 16);
    FUZZ_CHECK(pomak % velicina == 0 && pomak <= staro.size());
    FUZZ_CHECK(fajl.size() == std::max<std::uint64_t>(staro.size(), pomak + velicina));
    for (std::size_t i = 0; i < staro.size(); ++i)
        FUZZ_CHECK(i - pomak < velicina || fajl[i] == staro[i]);
    FUZZ_CHECK(std::memcmp(fajl.data() + pomak, dnevnik.data() + Journal::headerSize, velicina) == 0);
    return 0;
}

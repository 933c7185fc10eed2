// SPDX-License-Identifier: GPL-3.0-or-later
// Text fields of the records and their bytes on disk.
#include "data/zapisi.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"
#include "tests/runtime/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using belvora::CitajTekst;
using belvora::TKlijent;
using belvora::TPoseta;
using belvora::UpisiTekst;
using belvora::runtime::IoStatus;
using belvora::runtime::RecordFile;

namespace {

// Checks fixed-width UTF-16 text fields twice over: in memory, by what UpisiTekst leaves in a
// field and CitajTekst gets back, and on disk, by the exact bytes a record has after a RecordFile
// has written it. The memory tests start from records filled with this guard value, so that a
// write past a field shows up in its neighbours. The disk tests start from zeroed records, write
// one into a temporary folder, and compare the raw bytes at fixed offsets with texts encoded by a
// helper of the test's own.
constexpr char16_t guard = 0xA5A5;
constexpr std::size_t width = 52;

std::u16string units(std::size_t count, char16_t unit = u'a')
{
    return std::u16string(count, unit);
}

// Two UTF-16 units, the pair D83D DE00, so it can straddle the end of a field where a plain letter
// cannot.
const std::u16string smiley = u"\U0001F600";

// Takes the array by reference, so N comes from the field's own declaration and the fill covers it
// whole, whatever its width.
template <std::size_t N> void fillField(char16_t (&field)[N])
{
    std::fill(std::begin(field), std::end(field), guard);
}

// Records whose every text unit is a guard value.
template <typename Record> Record guarded();

template <> TKlijent guarded<TKlijent>()
{
    // Begins with a null record so that the members that are not text have defined values too.
    TKlijent k = belvora::NultiKlijent();
    fillField(k.ImeIPrezime);
    fillField(k.Telefon);
    fillField(k.Adresa);
    fillField(k.Napomena);
    fillField(k.FajlPoseta);
    return k;
}

template <> TPoseta guarded<TPoseta>()
{
    TPoseta p = belvora::NultaPoseta();
    fillField(p.Vreme);
    fillField(p.Tekst);
    return p;
}

// Little-endian UTF-16 bytes of a text, one unit after another.
std::string le(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        // Splits by arithmetic and not by copying memory, so the expected bytes don't depend on
        // the machine: U+017D gives 7D, then 01.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Built from a count, because a string made from the literal "\0\0" alone would be empty.
const std::string nulUnit(2, '\0');

// A 52-unit text field with neighbours on both sides: the phone field of a
// client, and the time field of a visit, which starts its record.
struct Field {
    const char* what;
    // Finds the field in whichever records it is given, since every case works on fresh ones.
    std::function<char16_t*(TKlijent&, TPoseta&)> field;
    // Returns a copy, so one taken before the write can be compared with one taken after it.
    std::function<std::u16string(const TKlijent&, const TPoseta&)> neighbours;
};

const Field fields[] = {
    { "TKlijent::Telefon", [](TKlijent& k, TPoseta&) { return k.Telefon; },
        [](const TKlijent& k, const TPoseta&) {
            return std::u16string(std::begin(k.ImeIPrezime), std::end(k.ImeIPrezime))
                + std::u16string(std::begin(k.Adresa), std::end(k.Adresa));
        } },
    { "TPoseta::Vreme", [](TKlijent&, TPoseta& p) { return p.Vreme; },
        [](const TKlijent&, const TPoseta& p) { return std::u16string(std::begin(p.Tekst), std::end(p.Tekst)); } },
};

TEST(TextField, WriteAndReadBack)
{
    struct Case {
        const char* what;
        std::u16string written;
        std::u16string stored; // the units up to the first NUL afterwards
    };
    // The cut falls after unit 51, counting from 0. With 51 letters in front, the pair would sit
    // at 51 and 52, so it is dropped whole and unit 51 becomes NUL. With 50 it sits at 50 and 51
    // and stays. A lone D800 at 51 followed by a plain z is no pair, so it is kept.
    const Case cases[] = {
        { "fills the field exactly", units(width, u'x'), units(width, u'x') },
        { "shorter replaces longer", u"Ana", u"Ana" },
        { "empty empties the field", u"", u"" },
        { "non-BMP takes two units", u"a" + smiley + u"b", u"a" + smiley + u"b" },
        { "longer than the field is cut", units(60, u'y'), units(width, u'y') },
        { "a pair at the end that fits", units(50) + smiley, units(50) + smiley },
        { "a pair the cut would split", units(51) + smiley + u"zz", units(51) },
        { "a pair just before the cut", units(50) + smiley + u"z", units(50) + smiley },
        { "a lone high surrogate at the cut", units(51) + char16_t(0xD800) + u"z", units(51) + char16_t(0xD800) },
    };
    for (const Field& f : fields) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(f.what) + ": " + c.what);
            TKlijent klijent = guarded<TKlijent>();
            TPoseta poseta = guarded<TPoseta>();
            char16_t* field = f.field(klijent, poseta);
            // The field starts full, without a NUL, as after the longest text.
            std::fill_n(field, width, u'L');
            const std::u16string neighbours = f.neighbours(klijent, poseta);
            // Proves that filling the field with L stayed inside it; otherwise the comparison
            // after the write would start from a spoiled copy.
            ASSERT_TRUE(neighbours == std::u16string(neighbours.size(), guard));

            UpisiTekst(field, width, c.written);

            EXPECT_TRUE(CitajTekst(field, width) == c.stored) << CitajTekst(field, width).size() << " units";
            // Looks at the units directly, so that a matching mistake in CitajTekst could not hide
            // one in UpisiTekst.
            EXPECT_TRUE(std::equal(field, field + c.stored.size(), c.stored.begin()));
            // After "Ana", units 3 to 51 must be NUL: an L left there would be the tail of the old
            // text, and it would go to disk with the record.
            EXPECT_TRUE(std::all_of(field + c.stored.size(), field + width, [](char16_t u) { return u == 0; }))
                << "the rest of the field is all NUL";
            EXPECT_TRUE(f.neighbours(klijent, poseta) == neighbours) << "nothing written past the field";
        }
    }
}

TEST(TextField, ReadStopsAtTheFirstNul)
{
    struct Case {
        const char* what;
        std::u16string units;
        std::u16string text;
    };
    // The lengths 9 and 5 are given because a literal with a NUL inside would otherwise be cut at
    // that NUL.
    const Case cases[] = {
        { "first unit NUL", std::u16string(u"\0leftover", 9), u"" },
        { "NUL in the middle", std::u16string(u"ab\0cd", 5), u"ab" },
        { "no NUL at all", u"abcd", u"abcd" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Units past the width are never looked at.
        std::u16string field = c.units + u"ZZ";
        // For "abcd" the width is 4 and ZZ follows at once, so a read that ran on would return
        // more than the expected text.
        EXPECT_TRUE(CitajTekst(field.data(), c.units.size()) == c.text);
    }

    TKlijent klijent = belvora::NultiKlijent();
    std::fill(std::begin(klijent.FajlPoseta), std::end(klijent.FajlPoseta), u'p');
    // One NUL in front makes the field read as empty although the other units still hold p.
    klijent.FajlPoseta[0] = u'\0';
    EXPECT_TRUE(CitajTekst(klijent.FajlPoseta).empty());
    UpisiTekst(klijent.FajlPoseta, u"p1.kln");
    EXPECT_TRUE(CitajTekst(klijent.FajlPoseta) == u"p1.kln");
}

TEST(TextField, LastFieldOfAClientLeavesTheFlagBytesAlone)
{
    TKlijent klijent = belvora::NultiKlijent();
    klijent.Izmenjen = 0x11;
    klijent.Rezervisano = 0x22;
    // The field has 14 units and the flag bytes come right after it, so the 6 surplus units would
    // land on them first.
    UpisiTekst(klijent.FajlPoseta, units(20, u'9'));
    EXPECT_TRUE(CitajTekst(klijent.FajlPoseta) == units(14, u'9'));
    EXPECT_EQ(klijent.Izmenjen, 0x11);
    EXPECT_EQ(klijent.Rezervisano, 0x22);
}

TEST(RecordLayout, ClientBytesOnDisk)
{
    belvora_test::TempFolder folder;
    IoStatus::checkpoint();
    TKlijent klijent = belvora::NultiKlijent();
    UpisiTekst(klijent.ImeIPrezime, u"Žarko");
    UpisiTekst(klijent.Telefon, u"011");
    UpisiTekst(klijent.Adresa, u"A");
    UpisiTekst(klijent.Napomena, smiley);
    UpisiTekst(klijent.FajlPoseta, u"p7.kln");
    klijent.Izmenjen = 1;
    klijent.Rezervisano = 0x5A;

    RecordFile file(sizeof(TKlijent));
    file.bind(u"Klijenti.kln");
    file.createNew();
    // Skips record 0 without writing it, which makes the file two records long, with the client in
    // the second.
    file.seek(1);
    file.write(&klijent);
    file.close();
    ASSERT_EQ(IoStatus::checkpoint(), 0);

    const std::string bytes = belvora_test::readBytes("Klijenti.kln");
    ASSERT_EQ(bytes.size(), 2 * 4546u);
    EXPECT_EQ(bytes.substr(0, 4546), std::string(4546, '\0')) << "record 0 is the gap";
    const std::string r = bytes.substr(4546);
    struct Expected {
        std::size_t offset;
        std::string bytes;
    };
    // Each offset is the sum of the widths before it, at two bytes a unit: 102 units of name end
    // at 204, 52 of phone at 308, 102 of address at 512, 2002 of note at 4516 and 14 of file name
    // at 4544, where the two flag bytes close the record at 4546.
    const Expected expected[] = {
        { 0, le(u"Žarko") + nulUnit },
        { 204, le(u"011") + nulUnit },
        { 308, le(u"A") + nulUnit },
        { 512, le(smiley) + nulUnit },
        { 4516, le(u"p7.kln") + nulUnit },
        { 4544, "\x01\x5A" },
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.offset);
        EXPECT_EQ(r.substr(e.offset, e.bytes.size()), e.bytes);
    }
    // Low byte first: Ž is U+017D, and U+1F600 is the pair D83D DE00.
    EXPECT_EQ(r.substr(0, 2), "\x7D\x01");
    // The length 4 is needed because the third byte is zero and would end a plain literal.
    EXPECT_EQ(r.substr(512, 4), std::string("\x3D\xD8\x00\xDE", 4));
    // The record is copied as it is: the bytes are those of the structure.
    EXPECT_EQ(std::memcmp(r.data(), &klijent, sizeof klijent), 0);
}

TEST(RecordLayout, VisitBytesOnDisk)
{
    belvora_test::TempFolder folder;
    IoStatus::checkpoint();
    TPoseta poseta = belvora::NultaPoseta();
    UpisiTekst(poseta.Vreme, u"05.03.2010 14:07");
    UpisiTekst(poseta.Tekst, u"ć");

    RecordFile file(sizeof(TPoseta));
    file.bind(u"p1.kln");
    file.createNew();
    // With no seek before it, the write goes to record 0, so the file is exactly one record long.
    file.write(&poseta);
    file.close();
    ASSERT_EQ(IoStatus::checkpoint(), 0);

    const std::string bytes = belvora_test::readBytes("p1.kln");
    ASSERT_EQ(bytes.size(), 4108u);
    // 16 characters make 32 bytes, and the NUL unit brings them to 34.
    EXPECT_EQ(bytes.substr(0, 34), le(u"05.03.2010 14:07") + nulUnit);
    EXPECT_EQ(bytes.substr(104, 4), le(u"ć") + nulUnit);
    EXPECT_EQ(bytes.substr(104, 2), "\x07\x01"); // ć is U+0107, low byte first
    // Covers the text's NUL unit and everything behind it up to the end of the record.
    EXPECT_EQ(bytes.substr(106), std::string(4108 - 106, '\0'));
}

} // namespace

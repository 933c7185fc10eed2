// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-width UTF-16 text fields. The input gives a field width (1..2002,
// the widths the records use), the field's previous contents and a text.
//
//   bytes 0-1   width seed, little-endian: width = 1 + seed % 2002
//   bytes 2-3   split seed: the first split % (units + 1) units are the
//               previous contents, repeated to fill the field; the remaining
//               units are the text to write
//   bytes 4-    UTF-16LE units

#include "fuzz_support.h"

#include "data/zapisi.h"

#include <algorithm>

using namespace belvora;

namespace {

constexpr std::size_t guardUnits = 8;

// Reading a field of any contents: its units up to the first NUL, or all of
// them, never a NUL.
void checkRead(const char16_t* field, std::size_t width)
{
    const std::u16string text = CitajTekst(field, width);
    FUZZ_CHECK(text.size() <= width);
    FUZZ_CHECK(text.find(u'\0') == std::u16string::npos);
    FUZZ_CHECK(text.compare(0, text.size(), field, text.size()) == 0);
    FUZZ_CHECK(text.size() == width || field[text.size()] == u'\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const std::size_t width = 1 + (data[0] | (data[1] << 8)) % 2002u;
    const std::size_t splitSeed = data[2] | (data[3] << 8);
    const std::u16string units = fuzz::unitsOf(data + 4, size - 4);
    const std::size_t split = splitSeed % (units.size() + 1);
    const std::u16string_view previous(units.data(), split);
    const std::u16string_view text(units.data() + split, units.size() - split);

    // A guard value that the text does not contain, so that any unit written
    // outside the field shows.
    char16_t guard = 0xBEEF;
    while (text.find(guard) != std::u16string_view::npos)
        ++guard;

    std::vector<char16_t> buffer(guardUnits + width + guardUnits, guard);
    char16_t* field = buffer.data() + guardUnits;
    for (std::size_t i = 0; i < width; ++i)
        field[i] = previous.empty() ? u'\0' : previous[i % previous.size()];

    checkRead(field, width);

    UpisiTekst(field, width, text);

    for (std::size_t i = 0; i < guardUnits; ++i) {
        FUZZ_CHECK(buffer[i] == guard);
        FUZZ_CHECK(buffer[guardUnits + width + i] == guard);
    }

    // The field holds the text cut at its width, one unit earlier when the
    // cut would split a surrogate pair, and NULs after it.
    const std::size_t fits = std::min(width, text.size());
    const bool splitsPair =
        fits < text.size() && fuzz::isHighSurrogate(text[fits - 1]) && fuzz::isLowSurrogate(text[fits]);
    const std::size_t stored = splitsPair ? fits - 1 : fits;
    FUZZ_CHECK(std::equal(field, field + stored, text.begin()));
    FUZZ_CHECK(std::all_of(field + stored, field + width, [](char16_t unit) { return unit == u'\0'; }));

    const std::u16string read = CitajTekst(field, width);
    FUZZ_CHECK(read.size() <= width);
    FUZZ_CHECK(text.substr(0, read.size()) == read);
    FUZZ_CHECK(read.find(u'\0') == std::u16string::npos);
    // The stored part comes back, up to a NUL the text itself held.
    FUZZ_CHECK(read.size() == std::min(stored, std::min(text.find(u'\0'), text.size())));
    // A cut never leaves the high half of a pair whose low half was dropped.
    if (!read.empty() && read.size() < text.size())
        FUZZ_CHECK(!(fuzz::isHighSurrogate(read.back()) && fuzz::isLowSurrogate(text[read.size()])));

    checkRead(field, width);
    return 0;
}

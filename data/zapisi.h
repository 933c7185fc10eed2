// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two record layouts, their text fields and the zero records. Their
// bytes are the file format: records are copied whole between memory and
// file, little-endian UTF-16 text fields of fixed width, no header and no
// serialisation step.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace belvora {

static_assert(std::endian::native == std::endian::little, "the record files are little-endian");

// One client: 4546 bytes.
struct TKlijent {
    char16_t ImeIPrezime[102];
    char16_t Telefon[52];
    char16_t Adresa[102];
    char16_t Napomena[2002];
    char16_t FajlPoseta[14];
    // 1 while the in-memory record holds changes not yet written; any nonzero
    // value read from a file counts as 1.
    std::uint8_t Izmenjen;
    // 0 in every record we create; carried through unchanged otherwise.
    std::uint8_t Rezervisano;
};

// One visit: 4108 bytes.
struct TPoseta {
    char16_t Vreme[52];
    char16_t Tekst[2002];
};

static_assert(sizeof(char16_t) == 2);
static_assert(sizeof(TKlijent) == 4546);
static_assert(offsetof(TKlijent, ImeIPrezime) == 0);
static_assert(offsetof(TKlijent, Telefon) == 204);
static_assert(offsetof(TKlijent, Adresa) == 308);
static_assert(offsetof(TKlijent, Napomena) == 512);
static_assert(offsetof(TKlijent, FajlPoseta) == 4516);
static_assert(offsetof(TKlijent, Izmenjen) == 4544);
static_assert(offsetof(TKlijent, Rezervisano) == 4545);
static_assert(sizeof(TPoseta) == 4108);
static_assert(offsetof(TPoseta, Vreme) == 0);
static_assert(offsetof(TPoseta, Tekst) == 104);

// The text of a field: its units up to the first NUL, or all `width` units
// when there is none.
std::u16string CitajTekst(const char16_t* field, std::size_t width);

// Writes a text into a field from its first unit on and sets every remaining
// unit to NUL. A text longer than the field is cut at the field's width, one
// unit earlier when the cut would split a surrogate pair; nothing is ever
// written past the field.
void UpisiTekst(char16_t* field, std::size_t width, std::u16string_view text);

template <std::size_t N> std::u16string CitajTekst(const char16_t (&field)[N])
{
    return CitajTekst(field, N);
}

template <std::size_t N> void UpisiTekst(char16_t (&field)[N], std::u16string_view text)
{
    UpisiTekst(field, N, text);
}

// Zero records: every byte 0.
TKlijent NultiKlijent();
TPoseta NultaPoseta();

// The rule for the modified flag read from a file: any nonzero value is 1.
inline bool JeIzmenjen(const TKlijent& client)
{
    return client.Izmenjen != 0;
}

} // namespace belvora

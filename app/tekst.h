// SPDX-License-Identifier: GPL-3.0-or-later
// Texts between the records (UTF-16 as std::u16string) and the controls
// (QString): both hold the same units, so nothing is converted.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace belvora {

inline QString KaoQString(const std::u16string& tekst)
{
    return QString::fromUtf16(tekst.data(), static_cast<qsizetype>(tekst.size()));
}

// The text of a record's field, up to its first NUL, straight into a QString.
template <std::size_t N> QString PoljeKaoQString(const char16_t (&polje)[N])
{
    qsizetype duzina = 0;
    while (duzina < static_cast<qsizetype>(N) && polje[duzina] != u'\0')
        ++duzina;
    return QString::fromUtf16(polje, duzina);
}

// The units of a QString seen in place, without a copy.
inline std::u16string_view KaoU16Pogled(const QString& tekst)
{
    return { reinterpret_cast<const char16_t*>(tekst.utf16()), static_cast<std::size_t>(tekst.size()) };
}

inline std::u16string KaoU16(const QString& tekst)
{
    return std::u16string(KaoU16Pogled(tekst));
}

} // namespace belvora

#pragma once

#include <QString>

#include <string>

namespace belvora {

// The records and the data layer speak UTF-16 as std::u16string, the controls
// as QString: both hold the same units.
inline QString q(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The text of a record's field, straight into a QString.
template <std::size_t N> QString qPolje(const char16_t (&field)[N])
{
    qsizetype n = 0;
    while (n < static_cast<qsizetype>(N) && field[n] != u'\0')
        ++n;
    return QString::fromUtf16(field, n);
}

inline std::u16string u(const QString& text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()) };
}

} // namespace belvora

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// UTF-16 units: surrogate pairs, and decimal numbers written as UTF-16 digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace belvora::runtime {

constexpr bool isHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr bool isSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Whether the units at `i` and `i + 1` form a surrogate pair.
constexpr bool isPairAt(std::u16string_view text, std::size_t i)
{
    return i + 1 < text.size() && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1]);
}

// The character of a surrogate pair.
constexpr char32_t fromPair(char16_t high, char16_t low)
{
    return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
}

// The two units of a character from U+10000 to U+10FFFF.
constexpr char16_t highOf(char32_t c)
{
    return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
}

constexpr char16_t lowOf(char32_t c)
{
    return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
}

// Appends `value` in decimal digits, with leading zeros up to `minDigits`.
void appendDecimal(std::u16string& out, std::uint64_t value, std::size_t minDigits = 1);

} // namespace belvora::runtime

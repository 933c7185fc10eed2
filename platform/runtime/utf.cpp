// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 for the operating system's byte-string names, and decimal digits.
// Encoding is the standard library's; decoding stays hand-written, because
// the standard decoder lets an encoded surrogate (ED A0 80) through as a lone
// UTF-16 surrogate, which a name read back from the system must never hold.
#include "platform/runtime/file_system.h"
#include "platform/runtime/utf16.h"

#include <charconv>
#include <cwchar>
#include <locale>

namespace belvora::runtime {

namespace {

constexpr std::string_view replacementUtf8 = "\xEF\xBF\xBD";

} // namespace

// A lone surrogate, which the standard encoder refuses, is written as U+FFFD
// and the encoding goes on after it.
std::string toUtf8(std::u16string_view text)
{
    using Utf8 = std::codecvt<char16_t, char8_t, std::mbstate_t>;
    static const Utf8& utf8 = std::use_facet<Utf8>(std::locale::classic());
    std::string out;
    out.reserve(text.size());
    const char16_t* from = text.data();
    const char16_t* const end = from + text.size();
    char8_t buffer[256];
    while (from != end) {
        std::mbstate_t state {};
        const char16_t* next = from;
        char8_t* to = buffer;
        const auto result = utf8.out(state, from, end, next, std::begin(buffer), std::end(buffer), to);
        out.append(buffer, to);
        if (next == end)
            break;
        if (result == Utf8::error) {
            out += replacementUtf8;
            ++next;
        } else if (next == from) {
            // A high surrogate at the very end, with no unit to pair with.
            out += replacementUtf8;
            break;
        }
        from = next;
    }
    return out;
}

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(extra) >= text.size()) {
            out += u'\uFFFD';
            break;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
        }
        // Overlong forms are refused: a name must not smuggle in a '/'.
        constexpr char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
        if (!valid || c < smallest[extra] || c > 0x10FFFF || (c <= 0xFFFF && isSurrogate(static_cast<char16_t>(c)))) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            out += highOf(c);
            out += lowOf(c);
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

void appendDecimal(std::u16string& out, std::uint64_t value, std::size_t minDigits)
{
    char digits[20];
    const char* const first = digits;
    const char* const last = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    const auto count = static_cast<std::size_t>(last - first);
    if (count < minDigits)
        out.append(minDigits - count, u'0');
    out.append(first, last);
}

} // namespace belvora::runtime

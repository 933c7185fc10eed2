// SPDX-License-Identifier: GPL-3.0-or-later
// Upper case that keeps a text's length: hand-written, because the standard
// library has no fixed Unicode case table, only the user's locale's.
#include "platform/runtime/upper_case.h"

#include "platform/runtime/utf16.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <clocale>
#include <cwctype>
#include <locale.h>
#endif

namespace belvora::runtime {

namespace {

#ifdef _WIN32
char32_t upperOf(char32_t c)
{
    wchar_t in[2];
    int n = 0;
    if (c >= 0x10000) {
        in[n++] = static_cast<wchar_t>(highOf(c));
        in[n++] = static_cast<wchar_t>(lowOf(c));
    } else {
        in[n++] = static_cast<wchar_t>(c);
    }
    wchar_t out[4] = {};
    // The invariant locale keeps the user's language out of the mapping. A failed call returns 0,
    // which can never equal n, so the test below covers failure as well as a result of another
    // length; both give back c unchanged.
    const int m = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, n, out, 4, nullptr, nullptr, 0);
    if (m != n)
        return c;
    if (n == 2)
        return fromPair(static_cast<char16_t>(out[0]), static_cast<char16_t>(out[1]));
    return static_cast<char32_t>(out[0]);
}
#else
// One fixed table for the whole process, whatever the user's locale says.
locale_t caseLocale()
{
    // Set up once, on the first call, and kept for the life of the process; it stays null when
    // neither locale can be loaded.
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (l == static_cast<locale_t>(nullptr))
            l = ::newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

char32_t upperOf(char32_t c)
{
    const locale_t locale = caseLocale();
    // Without a locale only ASCII letters change: 'a' (0x61) less 32 is 'A' (0x41).
    if (locale == static_cast<locale_t>(nullptr))
        return (c >= U'a' && c <= U'z') ? c - 32 : c;
    return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), locale));
}
#endif

} // namespace

std::u16string toUpperKeepLength(std::u16string_view text)
{
    std::u16string out;
    toUpperKeepLength(text, out);
    return out;
}

void toUpperKeepLength(std::u16string_view text, std::u16string& out)
{
    out.assign(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (isPairAt(out, i)) {
            // For example, D801 DC28 is U+10428; its upper case U+10400 is stored as D801 DC00.
            const char32_t u = upperOf(fromPair(out[i], out[i + 1]));
            // A result below U+10000 would fill only one of the two units, so the pair then stays
            // as it was.
            if (u >= 0x10000 && u <= 0x10FFFF) {
                out[i] = highOf(u);
                out[i + 1] = lowOf(u);
            }
            // Steps over the low half even when the pair was kept, so it is not taken for a lone
            // surrogate next.
            ++i;
        } else if (!isSurrogate(out[i])) {
            const char32_t u = upperOf(out[i]);
            if (u < 0x10000 && !isSurrogate(static_cast<char16_t>(u)))
                out[i] = static_cast<char16_t>(u);
        }
    }
}

} // namespace belvora::runtime

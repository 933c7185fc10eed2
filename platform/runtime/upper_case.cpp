#include "platform/runtime/upper_case.h"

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
        in[n++] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        in[n++] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        in[n++] = static_cast<wchar_t>(c);
    }
    wchar_t out[4] = {};
    const int m = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, in, n, out, 4, nullptr, nullptr, 0);
    if (m != n)
        return c;
    if (n == 2)
        return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) + (static_cast<char32_t>(out[1]) - 0xDC00);
    return static_cast<char32_t>(out[0]);
}
#else
// One fixed table for the whole process, whatever the user's locale says.
locale_t caseLocale()
{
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
        const char16_t unit = out[i];
        const bool pair =
            unit >= 0xD800 && unit <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF;
        if (pair) {
            const char32_t c =
                0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(out[i + 1]) - 0xDC00);
            const char32_t u = upperOf(c);
            if (u >= 0x10000 && u <= 0x10FFFF) {
                out[i] = static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
                out[i + 1] = static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
            }
            ++i;
        } else if (unit < 0xD800 || unit > 0xDFFF) {
            const char32_t u = upperOf(unit);
            if (u < 0x10000 && (u < 0xD800 || u > 0xDFFF))
                out[i] = static_cast<char16_t>(u);
        }
    }
}

} // namespace belvora::runtime

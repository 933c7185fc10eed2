// SPDX-License-Identifier: GPL-3.0-or-later
// Upper case that keeps the text's length and ignores the user's locale.
#include "platform/runtime/file_system.h"
#include "platform/runtime/upper_case.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace rt = belvora::runtime;

namespace {

struct UpperCase {
    const char* what;
    std::u16string in;
    std::u16string out;
};

const UpperCase upperCases[] = {
    { "ascii", u"abc xyz 09 ABC!", u"ABC XYZ 09 ABC!" },
    { "latin letters of the language", u"čćđšž", u"ČĆĐŠŽ" },
    { "a name", u"đorđe šćepanović", u"ĐORĐE ŠĆEPANOVIĆ" },
    { "already upper", u"ČĆĐŠŽ QWERTY", u"ČĆĐŠŽ QWERTY" },
    { "sharp s keeps its length", u"straße", u"STRAßE" },
#ifdef _WIN32
    // Windows' fixed table holds only the pairs that map both ways; ı to I is
    // Turkish casing, and I lowers to i.
    { "dotless i", u"\u0131", u"\u0131" },
#else
    { "dotless i", u"\u0131", u"I" },
#endif
    { "non-BMP", u"\U00010428x", u"\U00010400X" },
    { "non-BMP already upper", u"\U00010400", u"\U00010400" },
    { "lone high surrogate", { u'a', char16_t(0xD800), u'b' }, { u'A', char16_t(0xD800), u'B' } },
    { "lone low surrogate", { char16_t(0xDC28), u'q' }, { char16_t(0xDC28), u'Q' } },
    { "high surrogate at the end", { u'x', char16_t(0xD801) }, { u'X', char16_t(0xD801) } },
    { "empty", u"", u"" },
};

void expectUpperCases()
{
    // One buffer through the whole table, as the search reuses it: what a
    // longer text left in it must never show through.
    std::u16string reused = u"a leftover text longer than any case";
    for (const UpperCase& c : upperCases) {
        SCOPED_TRACE(c.what);
        const std::u16string result = rt::toUpperKeepLength(c.in);
        EXPECT_EQ(result.size(), c.in.size());
        EXPECT_EQ(rt::toUtf8(result), rt::toUtf8(c.out));
        EXPECT_TRUE(result == c.out) << "unit by unit";
        rt::toUpperKeepLength(c.in, reused);
        EXPECT_TRUE(reused == c.out) << "into a reused buffer";
    }
}

TEST(UpperCase, Table)
{
    expectUpperCases();
}

// A Turkish locale maps i to İ; ours must not follow it.
TEST(UpperCase, SameUnderATurkishLocale)
{
#ifdef _WIN32
    const char* const turkish = "Turkish_Turkey.1254";
#else
    const char* const turkish = "tr_TR.UTF-8";
#endif
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, turkish) == nullptr)
        GTEST_SKIP() << "no " << turkish << " locale on this machine";
    expectUpperCases();
    EXPECT_EQ(rt::toUtf8(rt::toUpperKeepLength(u"istanbul")), "ISTANBUL");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace

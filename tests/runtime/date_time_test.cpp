// SPDX-License-Identifier: GPL-3.0-or-later
// The general date-time format, the pattern language with names and the
// 12-hour clock, Windows pictures, the locale's formats and the replaceable
// clock.
#include "platform/runtime/date_time.h"
#include "platform/runtime/file_system.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace rt = belvora::runtime;

namespace {

// Checks how date and time values become text, through tables of patterns, values and expected
// strings. The active formats and the clock belong to the whole process: setFormats and setClock
// change them, and formatGeneralDateTime and now read them without being passed either. The
// fixture therefore saves the formats before a test and puts both back afterwards. Windows
// pictures take one step more, as they are first converted to this pattern language and then
// formatted. Texts are compared as UTF-8 so that a failure prints readably.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = rt::formats(); }
    void TearDown() override
    {
        rt::setFormats(saved_);
        // An empty function brings the system's clock back. TearDown runs even after a failed
        // assertion, so a fixed clock cannot reach the next test.
        rt::setClock({});
    }

    rt::DateTimeFormats saved_;
};

rt::DateTimeFormats formatsWith(
    std::u16string shortDate, std::u16string longTime, char16_t dateSeparator = u'.', char16_t timeSeparator = u':')
{
    // Names and designators keep their default values, and the "PM" in the expected stamps comes
    // from there.
    rt::DateTimeFormats f;
    f.shortDate = std::move(shortDate);
    f.longTime = std::move(longTime);
    f.dateSeparator = dateSeparator;
    f.timeSeparator = timeSeparator;
    return f;
}

TEST_F(DateTimeTest, GeneralFormatLeavesOutAMidnightTime)
{
    // The time pattern has no seconds, which lets the cases below tell a time that is midnight
    // from one that only prints like it.
    const rt::DateTimeFormats usual = formatsWith(u"dd.MM.yyyy", u"HH:mm");
    struct Case {
        const char* what;
        rt::DateTimeFormats formats;
        rt::LocalDateTime value;
        std::u16string expected;
    };
    // The time is left out when hour, minute and second are all zero, judged by the value and not
    // by the printed text: 00:00:30 still prints "00:00", while 00:00:00.500 prints the date
    // alone. In a pattern, "/" and ":" stand for the separators, so "d/M/yy" with "-" gives
    // "5-3-09". A "." or "-" written in a pattern is printed as it is.
    const Case cases[] = {
        { "afternoon", usual, { 2010, 3, 5, 14, 7, 0, 0 }, u"05.03.2010 14:07" },
        { "midnight", usual, { 2010, 3, 5, 0, 0, 0, 0 }, u"05.03.2010" },
        { "seconds after midnight", usual, { 2010, 3, 5, 0, 0, 30, 0 }, u"05.03.2010 00:00" },
        { "milliseconds do not count", usual, { 2010, 3, 5, 0, 0, 0, 500 }, u"05.03.2010" },
        { "one minute after midnight", usual, { 2010, 3, 5, 0, 1, 0, 0 }, u"05.03.2010 00:01" },
        { "last minute of the day", usual, { 2010, 12, 31, 23, 59, 59, 999 }, u"31.12.2010 23:59" },
        { "time separator", formatsWith(u"dd.MM.yyyy", u"HH:mm", u'.', u'.'), { 2010, 3, 5, 14, 7, 0, 0 },
            u"05.03.2010 14.07" },
        { "date separator and short fields", formatsWith(u"d/M/yy", u"H:m:s", u'-', u':'), { 2009, 3, 5, 4, 7, 9, 0 },
            u"5-3-09 4:7:9" },
        { "literal characters", formatsWith(u"yyyy-MM-dd", u"HH:mm"), { 2010, 11, 25, 9, 5, 0, 0 },
            u"2010-11-25 09:05" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the call below, which takes only the value and uses the formats active
        // at that moment.
        rt::setFormats(c.formats);
        EXPECT_EQ(rt::toUtf8(rt::formatGeneralDateTime(c.value)), rt::toUtf8(c.expected));
    }
}

// Each locale's pictures as Windows gives them, what they become, and the
// stamp they make of 5 March 2010 at 14:07:09 under the locale's separators.
TEST_F(DateTimeTest, WindowsPicturesOfRealLocales)
{
    struct Case {
        const char* locale;
        char16_t dateSeparator;
        // The date and time pictures are the input. The two pattern fields further down hold what
        // the conversion must make of them.
        std::u16string shortDate;
        char16_t timeSeparator;
        std::u16string longTime;
        std::u16string shortDatePattern;
        std::u16string longTimePattern;
        std::u16string stamp;
    };
    // The conversion puts "/" or ":" where the picture has the locale's separator, so "dd.MM.yyyy"
    // becomes "dd/MM/yyyy" and prints with dots again. A slash that is not the separator has to be
    // quoted: left bare in "yyyy/MM-dd", it would print as "-". Separators inside quoted text stay
    // as they are, and the quotes remain only where the text would otherwise be read as a pattern.
    // A single "y" becomes "yy", and the era "gg" is dropped while the blank after it stays.
    const Case cases[] = {
        { "en-US", u'/', u"M/d/yyyy", u':', u"h:mm:ss tt", u"M/d/yyyy", u"h:mm:ss tt", u"3/5/2010 2:07:09 PM" },
        { "de-DE", u'.', u"dd.MM.yyyy", u':', u"HH:mm:ss", u"dd/MM/yyyy", u"HH:mm:ss", u"05.03.2010 14:07:09" },
        { "sr-Latn-RS", u'.', u"d.M.yyyy.", u':', u"HH:mm:ss", u"d/M/yyyy/", u"HH:mm:ss", u"5.3.2010. 14:07:09" },
        { "fi-FI", u'.', u"d.M.yyyy", u'.', u"H.mm.ss", u"d/M/yyyy", u"H:mm:ss", u"5.3.2010 14.07.09" },
        { "ja-JP", u'/', u"yyyy/MM/dd", u':', u"H:mm:ss", u"yyyy/MM/dd", u"H:mm:ss", u"2010/03/05 14:07:09" },
        { "hu-HU, a separator followed by a blank", u'.', u"yyyy. MM. dd.", u':', u"H:mm:ss", u"yyyy/ MM/ dd/",
            u"H:mm:ss", u"2010. 03. 05. 14:07:09" },
        { "bg-BG, quoted text", u'.', u"d.M.yyyy 'г.'", u':', u"H:mm:ss 'ч.'", u"d/M/yyyy г.", u"H:mm:ss ч.",
            u"5.3.2010 г. 14:07:09 ч." },
        { "quoted pattern letters, a quote and separators", u'-', u"dd-MM-yy 'd/M'", u'.', u"HH.mm 'o''clock: 'ss",
            u"dd/MM/yy 'd/M'", u"HH:mm 'o''clock: 'ss", u"05-03-10 d/M 14.07 o'clock: 09" },
        { "a slash and a colon that are not the separators", u'-', u"yyyy/MM-dd", u'.', u"HH:mm.ss", u"yyyy'/'MM/dd",
            u"HH':'mm:ss", u"2010/03-05 14:07.09" },
        { "a one-letter year and the era", u'/', u"gg y/M/d", u':', u"hh:mm t", u" yy/M/d", u"hh:mm t",
            u" 10/3/5 02:07 P" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // The last argument of each conversion is the placeholder to write. The real separators
        // still go into the formats, since the placeholders print as them.
        rt::DateTimeFormats f = formatsWith(rt::patternFromWindowsPicture(c.shortDate, c.dateSeparator, u'/'),
            rt::patternFromWindowsPicture(c.longTime, c.timeSeparator, u':'), c.dateSeparator, c.timeSeparator);
        // The patterns are checked before the stamp, so a failure shows whether the conversion or
        // the formatting went wrong.
        EXPECT_EQ(rt::toUtf8(f.shortDate), rt::toUtf8(c.shortDatePattern));
        EXPECT_EQ(rt::toUtf8(f.longTime), rt::toUtf8(c.longTimePattern));
        rt::setFormats(f);
        EXPECT_EQ(rt::toUtf8(rt::formatGeneralDateTime({ 2010, 3, 5, 14, 7, 9, 0 })), rt::toUtf8(c.stamp));
    }
}

TEST_F(DateTimeTest, NamesTheTwelveHourClockAndQuotedText)
{
    const rt::LocalDateTime friday { 2010, 3, 5, 14, 7, 9, 0 };
    struct Case {
        std::u16string pattern;
        rt::LocalDateTime value;
        std::u16string expected;
    };
    // "h" counts to twelve only when the pattern also has a designator: 14:07 gives "2:07 PM" with
    // "tt" but "14:07" without. Hour 0 becomes 12 AM and noon 12 PM. Two quotes print one, inside
    // quoted text or outside it, and an unclosed quote makes the rest literal. The dates around
    // the end of February cover 1900, which was no leap year, and 2000, which was.
    const Case cases[] = {
        { u"dddd, d. MMMM yyyy", friday, u"Friday, 5. March 2010" },
        { u"ddd dd MMM", friday, u"Fri 05 Mar" },
        { u"dddd", { 2024, 1, 1, 0, 0, 0, 0 }, u"Monday" },
        { u"dddd", { 2023, 12, 31, 0, 0, 0, 0 }, u"Sunday" },
        { u"dddd MMMM", { 2000, 2, 29, 0, 0, 0, 0 }, u"Tuesday February" },
        { u"dddd", { 1900, 3, 1, 0, 0, 0, 0 }, u"Thursday" },
        { u"ddd MMM", { 2010, 12, 11, 0, 0, 0, 0 }, u"Sat Dec" },
        { u"h:mm tt", friday, u"2:07 PM" },
        { u"hh:mm t", friday, u"02:07 P" },
        { u"h:mm tt", { 2010, 3, 5, 0, 5, 0, 0 }, u"12:05 AM" },
        { u"h:mm tt", { 2010, 3, 5, 12, 0, 0, 0 }, u"12:00 PM" },
        { u"h:mm tt", { 2010, 3, 5, 11, 59, 0, 0 }, u"11:59 AM" },
        { u"H:mm tt", friday, u"14:07 PM" },
        { u"h:mm", friday, u"14:07" },
        { u"'d' d 'h:m' ''", friday, u"d 5 h:m '" },
        { u"'it''s' HH", friday, u"it's 14" },
        { u"HH 'unclosed d", friday, u"14 unclosed d" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rt::toUtf8(c.pattern));
        EXPECT_EQ(rt::toUtf8(rt::formatDateTime(c.pattern, c.value)), rt::toUtf8(c.expected));
    }

    // The names and designators are the formats' own.
    rt::DateTimeFormats serbian;
    serbian.amDesignator = u"pre podne";
    serbian.pmDesignator = u"po podne";
    // The day names start at Monday, so index 4 is Friday. The month names start at January, so
    // index 2 is March.
    serbian.longDayNames[4] = u"petak";
    serbian.shortMonthNames[2] = u"mar";
    rt::setFormats(serbian);
    EXPECT_EQ(rt::toUtf8(rt::formatDateTime(u"dddd d. MMM, h tt", friday)), "petak 5. mar, 2 po podne");
    // An empty designator prints nothing for "tt" and for the one-letter "t", but the blank before
    // it stays, and the hour still counts to twelve.
    serbian.pmDesignator.clear();
    rt::setFormats(serbian);
    EXPECT_EQ(rt::toUtf8(rt::formatDateTime(u"h:mm tt|t|", friday)), "2:07 ||");
}

TEST_F(DateTimeTest, TheFormatsStartAsTheLocalesAndReloadReplacesThemAll)
{
    EXPECT_TRUE(rt::formats() == rt::localeFormats());

    // Patterns, separators, designators and all four name lists get a changed value, so a reload
    // that forgot one of these groups would leave a difference for the comparison to find.
    rt::DateTimeFormats other = formatsWith(u"yyyy", u"HH", u'#', u'#');
    other.amDesignator = u"a";
    other.pmDesignator = u"p";
    other.shortDayNames[0] = u"x";
    other.longDayNames[1] = u"x";
    other.shortMonthNames[2] = u"x";
    other.longMonthNames[11] = u"x";
    rt::setFormats(other);
    rt::reloadLocaleFormats();
    EXPECT_TRUE(rt::formats() == rt::localeFormats());
}

TEST_F(DateTimeTest, ReplacedClockAndTheSystemsClockBack)
{
    const rt::LocalDateTime fixed { 1999, 12, 31, 23, 58, 7, 250 };
    // The lambda holds its own copy of the value, so the clock does not depend on the local
    // variable.
    rt::setClock([fixed] { return fixed; });
    const rt::LocalDateTime seen = rt::now();
    EXPECT_EQ(seen.year, 1999);
    EXPECT_EQ(seen.month, 12);
    EXPECT_EQ(seen.day, 31);
    EXPECT_EQ(seen.hour, 23);
    EXPECT_EQ(seen.minute, 58);
    EXPECT_EQ(seen.second, 7);
    EXPECT_EQ(seen.millisecond, 250);

    rt::setClock({});
    // The year may turn while the test runs, so the clock's year is checked against readings taken
    // before and after it.
    const std::time_t before = std::time(nullptr);
    const rt::LocalDateTime system = rt::now();
    const std::time_t after = std::time(nullptr);
    // std::localtime returns a pointer to shared storage, so the year is taken out at once.
    // tm_year counts from 1900.
    const auto yearOf = [](std::time_t t) { return std::localtime(&t)->tm_year + 1900; };
    EXPECT_GE(system.year, yearOf(before));
    EXPECT_LE(system.year, yearOf(after));
    // Months count from 1 here, unlike tm_mon, which starts at 0.
    EXPECT_GE(system.month, 1);
    EXPECT_LE(system.month, 12);
    EXPECT_GE(system.millisecond, 0);
    EXPECT_LT(system.millisecond, 1000);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The general date-time format and the replaceable clock.
#include "platform/runtime/date_time.h"
#include "platform/runtime/file_system.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace rt = belvora::runtime;

namespace {

class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = rt::formats(); }
    void TearDown() override
    {
        rt::setFormats(saved_);
        rt::setClock({});
    }

    rt::DateTimeFormats saved_;
};

rt::DateTimeFormats formatsWith(
    std::u16string shortDate, std::u16string longTime, char16_t dateSeparator = u'.', char16_t timeSeparator = u':')
{
    rt::DateTimeFormats f;
    f.shortDate = std::move(shortDate);
    f.longTime = std::move(longTime);
    f.dateSeparator = dateSeparator;
    f.timeSeparator = timeSeparator;
    return f;
}

TEST_F(DateTimeTest, GeneralFormatLeavesOutAMidnightTime)
{
    const rt::DateTimeFormats usual = formatsWith(u"dd.MM.yyyy", u"HH:mm");
    struct Case {
        const char* what;
        rt::DateTimeFormats formats;
        rt::LocalDateTime value;
        std::u16string expected;
    };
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
        rt::setFormats(c.formats);
        EXPECT_EQ(rt::toUtf8(rt::formatGeneralDateTime(c.value)), rt::toUtf8(c.expected));
    }
}

TEST_F(DateTimeTest, ReplacedClockAndTheSystemsClockBack)
{
    const rt::LocalDateTime fixed { 1999, 12, 31, 23, 58, 7, 250 };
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
    const std::time_t before = std::time(nullptr);
    const rt::LocalDateTime system = rt::now();
    const std::time_t after = std::time(nullptr);
    const auto yearOf = [](std::time_t t) { return std::localtime(&t)->tm_year + 1900; };
    EXPECT_GE(system.year, yearOf(before));
    EXPECT_LE(system.year, yearOf(after));
    EXPECT_GE(system.month, 1);
    EXPECT_LE(system.month, 12);
    EXPECT_GE(system.millisecond, 0);
    EXPECT_LT(system.millisecond, 1000);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The local date and time, with a clock tests can replace; the process-wide
// short date and long time formats, and the general date-time format.

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace belvora::runtime {

struct LocalDateTime {
    int year = 0;
    int month = 1; // 1..12
    int day = 1; // 1..31
    int hour = 0; // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The source of the current local time. Tests replace it; an empty clock
// restores the system's.
using Clock = std::function<LocalDateTime()>;
void setClock(Clock clock);
LocalDateTime now();

// Format patterns: d, dd, M, MM, yy, yyyy, h or H, hh or HH (0..23), m, mm,
// s, ss; ':' stands for the time separator and '/' for the date separator.
// Names and the 12-hour clock: ddd and dddd the day's short and long name,
// MMM and MMMM the month's; tt the AM or PM designator and t its first
// character. With t or tt in a pattern, h and hh count the hours 1..12; H
// and HH always count 0..23. Text between single quotes is literal, and
// two quotes stand for one quote, inside quotes or not. Any other character
// stands for itself.
struct DateTimeFormats {
    std::u16string shortDate = u"dd.MM.yyyy";
    std::u16string longTime = u"HH:mm:ss";
    char16_t dateSeparator = u'.';
    char16_t timeSeparator = u':';
    std::u16string amDesignator = u"AM";
    std::u16string pmDesignator = u"PM";
    // Monday first.
    std::array<std::u16string, 7> shortDayNames { u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun" };
    std::array<std::u16string, 7> longDayNames { u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday",
        u"Saturday", u"Sunday" };
    std::array<std::u16string, 12> shortMonthNames { u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug",
        u"Sep", u"Oct", u"Nov", u"Dec" };
    std::array<std::u16string, 12> longMonthNames { u"January", u"February", u"March", u"April", u"May", u"June",
        u"July", u"August", u"September", u"October", u"November", u"December" };

    bool operator==(const DateTimeFormats&) const = default;
};

// The process-wide formats. Until set, they are the user's locale formats,
// read on first use.
void setFormats(const DateTimeFormats& formats);
const DateTimeFormats& formats();

// The user's locale formats as the system has them now: on Windows the
// regional settings, with their pictures in the pattern language above; on
// POSIX the defaults of DateTimeFormats.
DateTimeFormats localeFormats();

// Replaces every process-wide format with the locale's. Runs when the system
// announces new regional settings.
void reloadLocaleFormats();

// A Windows date or time picture in the pattern language above. Each
// `separator` outside quotes becomes `standIn` ('/' in a date, ':' in a
// time); quoted text and other characters stay literal; y becomes yy; the
// era (g, gg) is left out.
std::u16string patternFromWindowsPicture(std::u16string_view picture, char16_t separator, char16_t standIn);

std::u16string formatDateTime(const std::u16string& pattern, const LocalDateTime& value);

// The general date-time format: the short date, then one blank and the long
// time unless hour, minute and second are all 0.
std::u16string formatGeneralDateTime(const LocalDateTime& value);

} // namespace belvora::runtime

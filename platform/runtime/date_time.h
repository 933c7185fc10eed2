// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The local date and time, with a clock tests can replace; the process-wide
// short date and long time formats, and the general date-time format.

#include <functional>
#include <string>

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
// s, ss; ':' stands for the time separator and '/' for the date separator;
// any other character stands for itself.
struct DateTimeFormats {
    std::u16string shortDate = u"dd.MM.yyyy";
    std::u16string longTime = u"HH:mm:ss";
    char16_t dateSeparator = u'.';
    char16_t timeSeparator = u':';
};

void setFormats(const DateTimeFormats& formats);
const DateTimeFormats& formats();

std::u16string formatDateTime(const std::u16string& pattern, const LocalDateTime& value);

// The general date-time format: the short date, then one blank and the long
// time unless hour, minute and second are all 0.
std::u16string formatGeneralDateTime(const LocalDateTime& value);

} // namespace belvora::runtime

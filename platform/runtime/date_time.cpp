// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and formats behind the date stamps, and the pattern formatter.
#include "platform/runtime/date_time.h"

#include "platform/runtime/utf16.h"

#include <chrono>
#include <ctime>

namespace belvora::runtime {

namespace {

Clock& clockSlot()
{
    static Clock clock;
    return clock;
}

DateTimeFormats& formatsSlot()
{
    static DateTimeFormats value;
    return value;
}

LocalDateTime systemNow()
{
    const auto point = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(point);
    std::tm local {};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(point.time_since_epoch()).count() % 1000;
    return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
        static_cast<int>(millis) };
}

// The field a pattern letter other than 'y' stands for; nullptr for none.
const int* fieldOf(char16_t letter, const LocalDateTime& value)
{
    switch (letter) {
    case u'd':
        return &value.day;
    case u'M':
        return &value.month;
    case u'h':
    case u'H':
        return &value.hour;
    case u'm':
        return &value.minute;
    case u's':
        return &value.second;
    default:
        return nullptr;
    }
}

void appendNumber(std::u16string& out, int value, std::size_t minDigits)
{
    appendDecimal(out, static_cast<std::uint64_t>(value), minDigits);
}

} // namespace

void setClock(Clock clock)
{
    clockSlot() = std::move(clock);
}

LocalDateTime now()
{
    return clockSlot() ? clockSlot()() : systemNow();
}

void setFormats(const DateTimeFormats& formats)
{
    formatsSlot() = formats;
}

const DateTimeFormats& formats()
{
    return formatsSlot();
}

std::u16string formatDateTime(const std::u16string& pattern, const LocalDateTime& value)
{
    std::u16string out;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (const int* field = fieldOf(c, value)) {
            appendNumber(out, *field, run >= 2 ? 2 : 1);
            i += run;
            continue;
        }
        switch (c) {
        case u'y':
            if (run >= 3)
                appendNumber(out, value.year, 4);
            else
                appendNumber(out, value.year % 100, 2);
            break;
        case u':':
            out.append(run, formats().timeSeparator);
            break;
        case u'/':
            out.append(run, formats().dateSeparator);
            break;
        default:
            out.append(run, c);
            break;
        }
        i += run;
    }
    return out;
}

std::u16string formatGeneralDateTime(const LocalDateTime& value)
{
    std::u16string out = formatDateTime(formats().shortDate, value);
    if (value.hour != 0 || value.minute != 0 || value.second != 0) {
        out += u' ';
        out += formatDateTime(formats().longTime, value);
    }
    return out;
}

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
// The clock and formats behind the date stamps, and the pattern formatter.
#include "platform/runtime/date_time.h"

#include "platform/runtime/utf16.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace belvora::runtime {

namespace {

// Keeps one clock and one set of formats for the process, and turns a date and time into text by a
// pattern. Patterns and Windows pictures go through the same splitter, forEachRun, which hands
// letter runs and unquoted literal text to a callback; the picture converter builds a new pattern
// from them, the formatter the final text. Separators, names and designators come from the shared
// formats, so setFormats and reloadLocaleFormats change what later formatting calls return.
Clock& clockSlot()
{
    static Clock clock;
    return clock;
}

DateTimeFormats& formatsSlot()
{
    // Initialised by the first call, whichever function makes it: even setFormats reads the locale
    // once before overwriting it.
    static DateTimeFormats value = localeFormats();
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
    // Taken from the same instant as the seconds, so that the two belong together.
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

// The value must not be negative: the cast would turn -1 into 2^64 - 1.
void appendNumber(std::u16string& out, int value, std::size_t minDigits)
{
    appendDecimal(out, static_cast<std::uint64_t>(value), minDigits);
}

// 0 for Monday to 6 for Sunday, in the proleptic Gregorian calendar.
int weekday(const LocalDateTime& value)
{
    // Days since 1 March of year 0, the leap day last in each year.
    const int year = value.month <= 2 ? value.year - 1 : value.year;
    // Rounds down for negative years too, which keeps yearOfEra in 0..399: year -1 gives era -1
    // and yearOfEra 399.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // Months count from March as 0, and 153 days to five months gives their starts: April (1)
    // starts at day 31, January (10) at day 306.
    const int dayOfYear = (153 * (value.month + (value.month > 2 ? -3 : 9)) + 2) / 5 + value.day - 1;
    // The era can be dropped, since 400 years are 146097 days, exactly 20871 weeks. For 1 January
    // 2024, yearOfEra 23 and dayOfYear 306 give 8706, and (8706 + 2) % 7 is 0, a Monday.
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 1 March of year 0 was a Wednesday.
    return (dayOfEra + 2) % 7;
}

// The pattern cut into runs of one letter and literal text, quotes resolved.
// `visit(letter, run, text)` gets each: a letter run with an empty text, or
// literal text with letter 0.
template <class Visit> void forEachRun(std::u16string_view pattern, Visit visit)
{
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            std::u16string text;
            // Tested before a quoted text is opened, or the pair would be read as an empty literal
            // and the quote lost.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                visit(char16_t(0), 0, std::u16string(1, u'\''));
                i += 2;
                continue;
            }
            ++i;
            // A quote that is never closed makes the rest of the pattern literal.
            while (i < pattern.size()) {
                if (pattern[i] != u'\'') {
                    text += pattern[i++];
                } else if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                    text += u'\'';
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
            visit(char16_t(0), 0, text);
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        visit(c, run, std::u16string());
        i += run;
    }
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
    // The reference is to the shared slot itself, so a later setFormats shows through it.
    return formatsSlot();
}

void reloadLocaleFormats()
{
    formatsSlot() = localeFormats();
}

std::u16string patternFromWindowsPicture(std::u16string_view picture, char16_t separator, char16_t standIn)
{
    std::u16string out;
    // Literal text goes out quoted when any character of it would mean
    // something in a pattern.
    const auto appendLiteral = [&out](const std::u16string& text) {
        // The h of HH'h'mm arrives here without its quotes and must get them back, or the
        // formatter would read it as an hour.
        if (text.find_first_of(u"dMyhHmst:/'") == std::u16string::npos) {
            out += text;
            return;
        }
        out += u'\'';
        for (const char16_t c : text) {
            out += c;
            if (c == u'\'')
                out += c;
        }
        out += u'\'';
    };
    forEachRun(picture, [&](char16_t c, std::size_t run, const std::u16string& text) {
        switch (c) {
        case 0:
            appendLiteral(text);
            break;
        case u'd':
        case u'M':
            out.append(std::min<std::size_t>(run, 4), c);
            break;
        case u'y':
            out.append(run >= 3 ? 4 : 2, c);
            break;
        case u'h':
        case u'H':
        case u'm':
        case u's':
        case u't':
            out.append(std::min<std::size_t>(run, 2), c);
            break;
        case u'g':
            break;
        default:
            if (c == separator)
                out.append(run, standIn);
            else
                appendLiteral(std::u16string(run, c));
            break;
        }
    });
    return out;
}

std::u16string formatDateTime(const std::u16string& pattern, const LocalDateTime& value)
{
    const DateTimeFormats& f = formats();
    bool twelveHours = false;
    // A pass of its own over the whole pattern, because an h may stand before the t that changes
    // its meaning. A quoted t arrives as letter 0 and does not count.
    forEachRun(pattern, [&](char16_t letter, std::size_t, const std::u16string&) { twelveHours |= letter == u't'; });
    const bool afternoon = value.hour >= 12;
    const std::u16string& designator = afternoon ? f.pmDesignator : f.amDesignator;

    std::u16string out;
    forEachRun(pattern, [&](char16_t c, std::size_t run, const std::u16string& text) {
        if (c == 0) {
            out += text;
            return;
        }
        // Must come before fieldOf, which would print ddd and MMM as numbers. A month outside
        // 1..12 adds no name instead of indexing past the array.
        if (run >= 3 && (c == u'd' || c == u'M')) {
            const bool full = run >= 4;
            if (c == u'd')
                out += (full ? f.longDayNames : f.shortDayNames)[static_cast<std::size_t>(weekday(value))];
            else if (value.month >= 1 && value.month <= 12)
                out += (full ? f.longMonthNames : f.shortMonthNames)[static_cast<std::size_t>(value.month - 1)];
            return;
        }
        if (const int* field = fieldOf(c, value)) {
            appendNumber(out, *field, run >= 2 ? 2 : 1);
            return;
        }
        switch (c) {
        case u'h':
            // Hour 0 gives 12, 12 stays 12 and 13 gives 1.
            appendNumber(out, twelveHours ? (value.hour + 11) % 12 + 1 : value.hour, run >= 2 ? 2 : 1);
            break;
        case u't':
            out += run >= 2 ? designator : designator.substr(0, 1);
            break;
        case u'y':
            if (run >= 3)
                appendNumber(out, value.year, 4);
            else
                appendNumber(out, value.year % 100, 2);
            break;
        case u':':
            out.append(run, f.timeSeparator);
            break;
        case u'/':
            out.append(run, f.dateSeparator);
            break;
        default:
            out.append(run, c);
            break;
        }
    });
    return out;
}

std::u16string formatGeneralDateTime(const LocalDateTime& value)
{
    std::u16string out = formatDateTime(formats().shortDate, value);
    // Milliseconds are not looked at: half a second past midnight still gives the date alone.
    if (value.hour != 0 || value.minute != 0 || value.second != 0) {
        out += u' ';
        out += formatDateTime(formats().longTime, value);
    }
    return out;
}

} // namespace belvora::runtime

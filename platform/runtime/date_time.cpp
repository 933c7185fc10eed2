#include "platform/runtime/date_time.h"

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

void appendNumber(std::u16string& out, int value, std::size_t minDigits)
{
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    while (digits.size() < minDigits)
        digits.insert(digits.begin(), u'0');
    out += digits;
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
        switch (c) {
        case u'd':
            appendNumber(out, value.day, run >= 2 ? 2 : 1);
            break;
        case u'M':
            appendNumber(out, value.month, run >= 2 ? 2 : 1);
            break;
        case u'y':
            if (run >= 3)
                appendNumber(out, value.year, 4);
            else
                appendNumber(out, value.year % 100, 2);
            break;
        case u'h':
        case u'H':
            appendNumber(out, value.hour, run >= 2 ? 2 : 1);
            break;
        case u'm':
            appendNumber(out, value.minute, run >= 2 ? 2 : 1);
            break;
        case u's':
            appendNumber(out, value.second, run >= 2 ? 2 : 1);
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

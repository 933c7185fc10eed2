// SPDX-License-Identifier: GPL-3.0-or-later
// Names of visits files come from the clients file, that is from outside.
// The input, as UTF-16LE units, is such a name. Only "p" + decimal digits +
// ".kln" may pass, and nothing that could leave the data folder. The same
// units also go through the upper-case and UTF-8 conversions, which must keep
// lengths and characters as their contracts say.

#include "fuzz_support.h"

#include "data/fajlovi_poseta.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/upper_case.h"

using namespace belvora;

namespace {

// The accepted form, checked the plain way: one 'p', one or more digits, then
// ".kln" and nothing after it.
bool plainVisitsName(std::u16string_view name)
{
    std::size_t i = 0;
    if (i == name.size() || name[i] != u'p')
        return false;
    ++i;
    const std::size_t firstDigit = i;
    while (i < name.size() && u'0' <= name[i] && name[i] <= u'9')
        ++i;
    if (i == firstDigit)
        return false;
    return name.substr(i) == u".kln";
}

// Lone surrogates become U+FFFD; everything else stays.
std::u16string withLoneSurrogatesReplaced(std::u16string_view text)
{
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (fuzz::isHighSurrogate(out[i]) && i + 1 < out.size() && fuzz::isLowSurrogate(out[i + 1]))
            ++i;
        else if (fuzz::isHighSurrogate(out[i]) || fuzz::isLowSurrogate(out[i]))
            out[i] = u'\uFFFD';
    }
    return out;
}

bool isLoneSurrogateAt(std::u16string_view text, std::size_t i)
{
    if (fuzz::isHighSurrogate(text[i]))
        return i + 1 == text.size() || !fuzz::isLowSurrogate(text[i + 1]);
    if (fuzz::isLowSurrogate(text[i]))
        return i == 0 || !fuzz::isHighSurrogate(text[i - 1]);
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string name = fuzz::unitsOf(data, size);

    const bool accepted = JeImeFajlaPoseta(name);
    FUZZ_CHECK(accepted == plainVisitsName(name));
    if (accepted) {
        FUZZ_CHECK(name.find_first_of(u"/\\:") == std::u16string::npos);
        FUZZ_CHECK(name.find(u"..") == std::u16string::npos);
        FUZZ_CHECK(name.find(u'\0') == std::u16string::npos);
    }

    const std::u16string upper = runtime::toUpperKeepLength(name);
    FUZZ_CHECK(upper.size() == name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] < 0x80) {
            const char16_t ascii = (u'a' <= name[i] && name[i] <= u'z') ? name[i] - u'a' + u'A' : name[i];
            FUZZ_CHECK(upper[i] == ascii);
        } else if (isLoneSurrogateAt(name, i)) {
            FUZZ_CHECK(upper[i] == name[i]);
        }
    }

    // File names reach the operating system as UTF-8 and come back from it.
    FUZZ_CHECK(runtime::fromUtf8(runtime::toUtf8(name)) == withLoneSurrogatesReplaced(name));
    const std::u16string decoded = runtime::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 0; i < decoded.size(); ++i)
        FUZZ_CHECK(!isLoneSurrogateAt(decoded, i));
    return 0;
}

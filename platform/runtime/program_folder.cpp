// SPDX-License-Identifier: GPL-3.0-or-later
// The program folder's check: on Windows the system's temporary folder
// (GetTempPathW) and Explorer's archive view; elsewhere nothing to check.
#include "platform/runtime/program_folder.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string_view>
#endif

namespace belvora::runtime {

#ifdef _WIN32

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

const wchar_t* wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The name a call writes into a buffer it reports the size of when it is
// too small; empty when the call fails.
template <typename Call> std::u16string fromSizedCall(Call call)
{
    std::u16string buffer(MAX_PATH + 1, u'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD n = call(reinterpret_cast<wchar_t*>(buffer.data()), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.assign(n, u'\0'); // n counts the terminating NUL here
    }
    return {};
}

// The full name, '\' only, in its long form where the folder exists (a
// name from an 8.3 alias, as %TEMP% often is, becomes the one Explorer
// shows), without a trailing separator unless it is a root.
std::u16string resolved(const std::u16string& name)
{
    std::u16string full = fromSizedCall(
        [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(wide(name), size, buffer, nullptr); });
    if (full.empty())
        full = name;
    const std::u16string longForm =
        fromSizedCall([&](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(wide(full), buffer, size); });
    if (!longForm.empty())
        full = longForm;
    while (full.size() > 1 && full.back() == u'\\' && full[full.size() - 2] != u':' && full[full.size() - 2] != u'\\')
        full.pop_back();
    return full;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size()
        && ::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
               reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()), TRUE)
        == CSTR_EQUAL;
}

bool isUnder(std::u16string_view folder, std::u16string_view base)
{
    if (base.empty() || folder.size() < base.size() || !sameIgnoringCase(folder.substr(0, base.size()), base))
        return false;
    return folder.size() == base.size() || base.back() == u'\\' || folder[base.size()] == u'\\';
}

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool startsWithAscii(std::u16string_view text, std::u16string_view lowerCasePrefix)
{
    if (text.size() < lowerCasePrefix.size())
        return false;
    for (std::size_t i = 0; i < lowerCasePrefix.size(); ++i)
        if (lower(text[i]) != lowerCasePrefix[i])
            return false;
    return true;
}

// "Temp" (any case), a number, '_', the archive's name ending in ".zip":
// the folder Explorer unpacks a program into when it is started from the
// archive's view.
bool isArchiveViewFolder(std::u16string_view name)
{
    if (!startsWithAscii(name, u"temp"))
        return false;
    std::size_t i = 4;
    const std::size_t digits = i;
    while (i < name.size() && name[i] >= u'0' && name[i] <= u'9')
        ++i;
    if (i == digits || i >= name.size() || name[i] != u'_')
        return false;
    const std::u16string_view archive = name.substr(i + 1);
    constexpr std::u16string_view zip = u".zip";
    return archive.size() > zip.size() && startsWithAscii(archive.substr(archive.size() - zip.size()), zip);
}

bool liesInArchiveView(std::u16string_view folder)
{
    std::size_t start = 0;
    while (start <= folder.size()) {
        std::size_t end = folder.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = folder.size();
        if (isArchiveViewFolder(folder.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

// Whether a temporary folder is too wide to say anything: Windows falls back
// to the user's profile folder or its own folder when TMP and TEMP are unset,
// and either may be set to a drive's root. A program under such a folder is
// not in a folder that anything clears.
bool isTooWide(const std::u16string& temporary)
{
    if (temporary.size() <= 3
        || (temporary.size() >= 2 && temporary[0] == u'\\' && temporary[1] == u'\\'
            && temporary.find(u'\\', temporary.find(u'\\', 2) + 1) == std::u16string::npos))
        return true; // "C:\", or a share's root
    const std::u16string profile = fromSizedCall(
        [](wchar_t* buffer, DWORD size) { return ::GetEnvironmentVariableW(L"USERPROFILE", buffer, size); });
    const std::u16string windows =
        fromSizedCall([](wchar_t* buffer, DWORD size) { return ::GetWindowsDirectoryW(buffer, size); });
    for (const std::u16string& wide : { profile, windows })
        if (!wide.empty() && isUnder(resolved(wide), temporary))
            return true;
    return false;
}

} // namespace

bool isThrowawayFolder(const std::u16string& folder, const std::u16string& temporaryFolder)
{
    const std::u16string program = resolved(folder);
    if (liesInArchiveView(program))
        return true;
    if (temporaryFolder.empty())
        return false;
    const std::u16string temporary = resolved(temporaryFolder);
    return !isTooWide(temporary) && isUnder(program, temporary);
}

bool isThrowawayFolder(const std::u16string& folder)
{
    const std::u16string temporary =
        fromSizedCall([](wchar_t* buffer, DWORD size) { return ::GetTempPathW(size, buffer); });
    return isThrowawayFolder(folder, temporary);
}

#else

bool isThrowawayFolder(const std::u16string&, const std::u16string&)
{
    return false;
}

bool isThrowawayFolder(const std::u16string&)
{
    return false;
}

#endif

} // namespace belvora::runtime

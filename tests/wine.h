// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a test runs under Wine rather than on Windows itself.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

namespace belvora_test {

// Wine's ntdll has an export of its own that Windows' does not. Never true
// off Windows.
inline bool runsUnderWine()
{
#ifdef _WIN32
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace belvora_test

// SPDX-License-Identifier: GPL-3.0-or-later
// File and folder tests, folder creation and the current folder, through
// std::filesystem; the executable's folder is in posix.cpp and windows.cpp.
#include "platform/runtime/file_system.h"

#include <system_error>

namespace belvora::runtime {

namespace {

namespace fs = std::filesystem;

// The name as the system takes it: the UTF-16 units themselves on Windows,
// so that any name the system allows comes through, and UTF-8 elsewhere.
fs::path systemPath(const std::u16string& name)
{
#ifdef _WIN32
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return fs::path(std::wstring(name.begin(), name.end()));
#else
    return fs::path(toUtf8(name));
#endif
}

} // namespace

bool fileExists(const std::u16string& name)
{
    std::error_code error;
    const fs::file_status status = fs::status(systemPath(name), error);
    return fs::exists(status) && !fs::is_directory(status);
}

bool directoryExists(const std::u16string& name)
{
    std::error_code error;
    return fs::is_directory(fs::status(systemPath(name), error));
}

bool createDirectory(const std::u16string& name)
{
    std::error_code error;
    return fs::create_directory(systemPath(name), error);
}

bool setCurrentDirectory(const std::u16string& name)
{
    std::error_code error;
    fs::current_path(systemPath(name), error);
    return !error;
}

} // namespace belvora::runtime

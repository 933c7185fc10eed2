#pragma once

#include <string>
#include <string_view>

// Files and folders, by UTF-16 name. Relative names resolve against the
// current directory.

namespace belvora::runtime {

#ifdef _WIN32
inline constexpr char16_t pathSeparator = u'\\';
#else
inline constexpr char16_t pathSeparator = u'/';
#endif

// True when something that is not a directory exists under the name.
bool fileExists(const std::u16string& name);
bool directoryExists(const std::u16string& name);
// Creates one directory; its parent must exist.
bool createDirectory(const std::u16string& name);
bool setCurrentDirectory(const std::u16string& name);
// The folder of the running executable, with its trailing separator.
std::u16string executableFolder();

// Conversions for the operating system's byte-string names. A lone surrogate
// becomes U+FFFD.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Files and folders by UTF-16 name, the executable's folder, and the UTF-8
// form of names for the operating system's byte-string calls.

#include <filesystem>
#include <string>
#include <string_view>

// Relative names resolve against the current directory. None of these
// throws: a failure is a false or an empty result.

namespace belvora::runtime {

inline constexpr auto pathSeparator = static_cast<char16_t>(std::filesystem::path::preferred_separator);

// True when something that is not a directory exists under the name.
bool fileExists(const std::u16string& name);
bool directoryExists(const std::u16string& name);
// Creates one directory; its parent must exist. False when it was not
// created, also when it existed already.
bool createDirectory(const std::u16string& name);
bool setCurrentDirectory(const std::u16string& name);
// The folder of the running executable, with its trailing separator.
std::u16string executableFolder();

// Conversions for the operating system's byte-string names. A lone surrogate
// becomes U+FFFD, and so does a byte that is not part of a well-formed UTF-8
// sequence; a sequence cut short at the end becomes one U+FFFD.
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

} // namespace belvora::runtime

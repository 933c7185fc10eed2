// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operating system's numbers for the failures the tests cause, as the
// record file passes them to the I/O status: errno values on POSIX,
// GetLastError codes on Windows.

#ifndef _WIN32
#include <cerrno>
#endif

namespace belvora_test::system_error {

#ifdef _WIN32
// Opening a name in a folder that does not exist.
inline constexpr int folderNotFound = 3; // ERROR_PATH_NOT_FOUND
// Opening a directory as a file.
inline constexpr int isDirectory = 5; // ERROR_ACCESS_DENIED
#else
inline constexpr int folderNotFound = ENOENT;
inline constexpr int isDirectory = EISDIR;
#endif

} // namespace belvora_test::system_error

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the program runs from a folder that Windows clears by itself.

#include <string>

namespace belvora::runtime {

// True when the folder lies under the system's temporary folder, or in a
// folder that Explorer's view of a ZIP archive unpacks a started program
// into ("Temp<N>_<archive>.zip", wherever it lies). Data kept there is
// gone after the next clean-up. Both names are resolved first: to full
// names, each in its long form where it exists, and compared regardless of
// case. Always false on systems other than Windows, which have no such
// archive view.
bool isThrowawayFolder(const std::u16string& folder);
// The same against the given temporary folder instead of the system's.
bool isThrowawayFolder(const std::u16string& folder, const std::u16string& temporaryFolder);

} // namespace belvora::runtime

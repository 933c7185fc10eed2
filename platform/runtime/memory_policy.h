// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the program's threads take address space, where the system decides it.

#include <cstdint>

namespace belvora::runtime {

// Run first in main(), before any other thread starts. With glibc, each
// thread that allocates would otherwise get an arena of its own, 64 MiB of
// address space reserved at once; under a limit on the address space, after
// a load that took all there was, a few of Qt's painting threads would
// then use up what the load handed back. Here every thread allocates from
// the one arena of the main thread: the program's own work runs there, and
// the other threads (the display's connection, the accessibility bus, the
// painting helpers) allocate little. Other systems keep their defaults.
void shareOneAllocatorArena();

// The address space that one thread for each processor the program may run
// on takes for its stacks: Qt's thread pool starts up to that many threads
// at once. A new thread takes the stack size the system gives by default.
[[nodiscard]] std::int64_t threadStacksBytes();

} // namespace belvora::runtime

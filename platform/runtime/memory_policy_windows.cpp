// SPDX-License-Identifier: GPL-3.0-or-later
// The memory policy on Windows, whose heap serves every thread from one
// place already.
#include "platform/runtime/memory_policy.h"

#include <algorithm>
#include <thread>

namespace belvora::runtime {

void shareOneAllocatorArena() { }

std::int64_t threadStacksBytes()
{
    // Each thread reserves the stack size of the executable's header, 2 MiB
    // as MinGW's linker writes it.
    constexpr std::int64_t stack = std::int64_t { 2 } << 20;
    return std::max<std::int64_t>(std::thread::hardware_concurrency(), 1) * stack;
}

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
// The memory policy on POSIX systems.
#include "platform/runtime/memory_policy.h"

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace belvora::runtime {

void shareOneAllocatorArena()
{
#if defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

std::int64_t threadStacksBytes()
{
    // The processors counted as Qt counts them: those the program may run
    // on, else those that are online.
    long processors = 0;
#if defined(__linux__)
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        processors = CPU_COUNT(&set);
#endif
    if (processors <= 0)
        processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    processors = std::max(processors, 1L);
    // A new thread's stack is as large as the limit on the main thread's
    // stack; without a limit the C library takes a default of its own, of a
    // few MiB, which 8 MiB covers.
    constexpr std::int64_t fallback = std::int64_t { 8 } << 20;
    std::int64_t stack = fallback;
    rlimit limit {};
    if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        stack = std::clamp<std::int64_t>(static_cast<std::int64_t>(limit.rlim_cur), 64 << 10, 256 << 20);
    return processors * stack;
}

} // namespace belvora::runtime

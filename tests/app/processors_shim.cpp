// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only, loaded into the real program with LD_PRELOAD: the question of
// which processors the program may run on is answered with the first
// BELVORA_PROCESSORS of them (16 when unset), so that Qt, which sizes its
// thread pools by that answer, starts them as large as on a machine with
// that many cores. The threads still run on the processors there are.
#include <sched.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int sched_getaffinity(pid_t /*pid*/, std::size_t size, cpu_set_t* set) __THROW
{
    const char* asked = std::getenv("BELVORA_PROCESSORS");
    const long processors = asked != nullptr ? std::strtol(asked, nullptr, 10) : 16;
    if (processors < 1 || static_cast<std::size_t>(processors) > size * 8) {
        errno = EINVAL;
        return -1;
    }
    std::memset(set, 0, size);
    for (long i = 0; i < processors; ++i)
        CPU_SET_S(static_cast<std::size_t>(i), size, set);
    return 0;
}

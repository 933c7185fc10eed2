// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/generator.h"

#include <string>
#include <vector>

namespace belvora::bench {

// Registers the window's operations and the floors they are judged against,
// each at every folder. Every benchmark reports the median of `repetitions`;
// a quick run does a few iterations of each. They may run in any order.
void registerBenchmarks(const std::vector<GeneratedFolder>& folders, int repetitions, bool quick);

// The start-up floor once, in a process that has just started: reads the
// clients file of `clients` records into fresh memory (populated in one step
// where the system offers it) and makes every name a QString. Its wall-clock
// time and the CPU time of its thread, in seconds.
struct FreshFloor {
    double wall = 0;
    double cpu = 0;
};
FreshFloor startupFloorInFreshProcess(const std::string& clientsFile, int clients);

// Closes the windows and drops the records the benchmarks keep between runs.
void releaseShared();

} // namespace belvora::bench

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/generator.h"

#include <vector>

namespace belvora::bench {

// Registers the durable save and its floor over the first folder.
void registerDurableBenchmarks(const std::vector<GeneratedFolder>& folders, int repetitions, bool quick);

} // namespace belvora::bench

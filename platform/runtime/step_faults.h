// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test seam that fails the k-th file step of one kind.

#include <cstdint>

// Test-only seam: makes the k-th file step of one kind fail with a given
// number, for the failures that no real fault can produce (a close that
// fails, a truncation that fails on an open file). Production code never
// arms it; an unarmed seam costs one comparison per step.

namespace belvora::runtime {

enum class FileStep : std::uint8_t { Bind, Open, Position, Read, Write, Truncate, Close };

class StepFaults {
public:
    // From now on, the nth (1-based) step of this kind fails with `number`.
    // Counting starts at the call. Only one fault is armed at a time.
    static void arm(FileStep step, int nth, int number);
    static void disarm();

    // Called by every file step before it does its work. Returns the number
    // the step must fail with, or 0 when it runs normally.
    static int onStep(FileStep step);

    // How many steps of the armed kind have run since arm().
    [[nodiscard]] static int seen();

private:
    static bool armed_;
    static FileStep step_;
    static int nth_;
    static int number_;
    static int seen_;
};

} // namespace belvora::runtime

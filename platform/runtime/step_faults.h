// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test seam that fails the k-th file step of one kind.

#include <cstddef>
#include <cstdint>
#include <functional>

// Test-only seam: makes the k-th file step of one kind fail with a given
// number, for the failures that no real fault can produce (a close that
// fails, a truncation that fails on an open file), and tears the writes of
// a record's bytes. Production code never
// arms it; an unarmed seam costs one comparison per step.

namespace belvora::runtime {

enum class FileStep : std::uint8_t { Bind, Open, Position, Read, Write, Truncate, Close };

class StepFaults {
public:
    // From now on, the nth (1-based) step of this kind fails with `number`.
    // Counting starts at the call. Only one fault is armed at a time.
    static void arm(FileStep step, int nth, int number);
    // From now on, the next `count` writes of a record's bytes fail with
    // `number`, the first after storing at most `bytes` of them, the others
    // storing nothing: a write torn part of the way, as a full disk or a lost
    // network share leaves it. Armed beside the step fault above; disarm()
    // clears both.
    static void tearWrites(std::size_t bytes, int number, int count);
    // From now on, every flush of a record file's own data fails with
    // `number`, until disarm(): a disk that takes writes it cannot keep.
    static void failFlushes(int number);
    // Runs `action` once, right before the next write of a record's bytes,
    // whatever writes it (a write or an open's replay), for a test that
    // makes something happen at that moment. disarm() drops it.
    static void beforeRecordWrite(std::function<void()> action);
    static void disarm();

    // Called by every file step before it does its work. Returns the number
    // the step must fail with, or 0 when it runs normally.
    static int onStep(FileStep step);

    // Called before a record's bytes are written: lowers `size` to what the
    // write may store, and returns the number it fails with after them, 0
    // when it runs normally.
    static int onRecordWrite(std::size_t& size);
    // Called before a record file's data is flushed: the number the flush
    // fails with, 0 when it runs normally.
    static int onFlush();

    // How many steps of the armed kind have run since arm().
    [[nodiscard]] static int seen();

private:
    static bool armed_;
    static FileStep step_;
    static int nth_;
    static int number_;
    static int seen_;
    static std::size_t tearBytes_;
    static int tearNumber_;
    static int tears_;
    static int flushNumber_;
    static std::function<void()> before_;
};

} // namespace belvora::runtime

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one I/O status of the process.
//
// File steps never throw and never stop the operation that issues them. A
// failing step records its number here, replacing any number recorded
// before; operations read and reset the status at their checkpoints. There is
// one status for the whole process, not one per file, so a checkpoint taken
// for one file also consumes a number recorded for another.

namespace belvora::runtime {

class IoStatus {
public:
    // A read delivered less than a whole record.
    static constexpr int ShortRead = 100;
    // A write stored less than a whole record.
    static constexpr int ShortWrite = 101;
    // A step on a file that is not open.
    static constexpr int NotOpen = 103;
    // The system's own number for lack of memory (ENOMEM, or
    // ERROR_NOT_ENOUGH_MEMORY on Windows), for a load that ran out of room.
    [[nodiscard]] static int outOfMemory();

    // Records the number of a failed step. A later failure replaces an
    // earlier one.
    static void record(int number);

    // The number recorded since the last checkpoint, 0 when none.
    [[nodiscard]] static int peek();

    // Returns the number recorded since the last checkpoint and resets the
    // status to 0.
    static int checkpoint();

private:
    static int number_;
};

} // namespace belvora::runtime

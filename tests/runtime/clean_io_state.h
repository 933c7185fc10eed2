// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The guard every test shares: a clean I/O status and step seam.

#include "platform/runtime/io_status.h"
#include "platform/runtime/step_faults.h"

namespace belvora_test {

// The process-wide I/O status and the step seam, cleared when a test starts
// and again when it ends, so that no test sees what another left behind.
// Hold one as a fixture member.
class CleanIoState {
public:
    CleanIoState() { reset(); }
    ~CleanIoState() { reset(); }
    CleanIoState(const CleanIoState&) = delete;
    CleanIoState& operator=(const CleanIoState&) = delete;

private:
    static void reset()
    {
        belvora::runtime::StepFaults::disarm();
        belvora::runtime::IoStatus::checkpoint();
    }
};

} // namespace belvora_test

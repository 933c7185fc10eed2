// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the data files report a failed file step, and the checkpoint that
// reports it.

#include "platform/runtime/io_status.h"

#include <string>

namespace belvora {

// The window implements it; nothing in data/ shows anything itself.
class PrijavaGresaka {
public:
    virtual ~PrijavaGresaka() = default;
    // `name` is the file name as the operation used it, `number` the I/O status
    // number read at the checkpoint.
    virtual void PrijaviGresku(const std::u16string& name, int number) = 0;
};

// Takes the checkpoint of the I/O status and reports a number it finds for
// the file of this name. True when there was none.
inline bool checkpoint(PrijavaGresaka& reporter, const std::u16string& fileName)
{
    if (const int number = runtime::IoStatus::checkpoint()) {
        reporter.PrijaviGresku(fileName, number);
        return false;
    }
    return true;
}

} // namespace belvora

// SPDX-License-Identifier: GPL-3.0-or-later
// The one I/O status of the process.
#include "platform/runtime/io_status.h"

namespace belvora::runtime {

int IoStatus::number_ = 0;

void IoStatus::record(int number)
{
    number_ = number;
}

int IoStatus::peek()
{
    return number_;
}

int IoStatus::checkpoint()
{
    const int number = number_;
    number_ = 0;
    return number;
}

} // namespace belvora::runtime

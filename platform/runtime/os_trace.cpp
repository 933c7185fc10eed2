// SPDX-License-Identifier: GPL-3.0-or-later
// The test seam over the calls that change the disk.
#include "platform/runtime/os_trace.h"

#include <utility>

namespace belvora::runtime {

std::function<void(const OsCall&)> OsTrace::listener_;
bool OsTrace::skipFiles_ = false;
bool OsTrace::skipFolders_ = false;

void OsTrace::listen(std::function<void(const OsCall&)> listener)
{
    listener_ = std::move(listener);
}

void OsTrace::stop()
{
    listener_ = nullptr;
}

void OsTrace::note(const OsCall& call)
{
    if (listener_)
        listener_(call);
}

void OsTrace::skipFlushes(bool files, bool folders)
{
    skipFiles_ = files;
    skipFolders_ = folders;
}

} // namespace belvora::runtime

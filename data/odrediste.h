// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where loaded records go, and the loop that reads them there.

#include "platform/runtime/io_status.h"
#include "platform/runtime/memory_policy.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>

namespace belvora {

// Where loaded records go. Records are read straight into the room that
// `Mesta` gives, as many at a time as it has, so that a long file is not
// copied once more on its way into the list; `Primi` then takes each record
// that was read whole, in order, from the start of the room.
template <class Record> struct Odrediste {
    std::function<std::span<Record>()> Mesta;
    std::function<void(Record&)> Primi;
};

namespace detail {

template <class Record, class File, class Prepare>
int readRecordsInto(File& file, std::int64_t end, const Odrediste<Record>& sink, Prepare prepare)
{
    using runtime::IoStatus;
    while (file.position() < end) {
        const std::span<Record> room = sink.Mesta();
        // A number recorded before is found by the checkpoint after the next
        // read, whatever that read does: read just one record then.
        const bool pending = IoStatus::peek() != 0;
        const std::int64_t left = end - file.position();
        const auto asked =
            static_cast<std::size_t>(pending ? 1 : std::min(static_cast<std::int64_t>(room.size()), left));
        const std::size_t got = file.readMany(room.data(), asked);
        if (pending)
            return IoStatus::checkpoint();
        // A read that stopped short recorded the number of the record after
        // the ones it read, which were read whole: reading one by one would
        // have taken each of them before it reached that record. The number
        // waits until they are taken.
        const int stopped = got < asked ? IoStatus::checkpoint() : 0;
        for (std::size_t i = 0; i < got; ++i) {
            prepare(room[i]);
            sink.Primi(room[i]);
            // A number recorded meanwhile stops the reading at the next
            // record's checkpoint, with that record not taken.
            if (i + 1 < got && IoStatus::peek() != 0)
                return IoStatus::checkpoint();
        }
        if (got < asked) {
            // The read of the record that failed comes after any number
            // recorded while the last record was taken, and replaces it.
            IoStatus::checkpoint();
            return stopped != 0 ? stopped : IoStatus::ShortRead;
        }
    }
    return 0;
}

} // namespace detail

// Reads the records from the position of `file` up to record `end` into
// `sink`, as reading them one by one with a checkpoint after each read
// would: it stops at the first checkpoint that finds a number and returns
// that number, 0 when every record was read and taken. `prepare` sees each
// record before it is taken. A file too long for the memory there is stops
// where no more room can be had, with the records taken so far kept, and
// returns the system's number for lack of memory; a reserve held while
// reading is given back then, so that what follows the load has room.
template <class Record, class File, class Prepare>
int readRecords(File& file, std::int64_t end, const Odrediste<Record>& sink, Prepare prepare)
{
    using runtime::IoStatus;
    // What the rest of the program needs once a load has taken all the
    // memory there was: the window must still paint, show its messages and
    // start the threads of its platform and of the accessibility bus; the
    // next visits load needs a reserve of its own. 256 MiB was seen to be
    // too little for that under AT-SPI while each thread took an arena of
    // 64 MiB from the C library, which the program's start stops (see
    // memory_policy.h). On top of that come the stacks of as many threads as
    // the processors, which Qt's thread pool may start to paint, so that a
    // machine with many cores has the room too. A load takes no more than
    // its records, so a short file holds a reserve no larger than itself,
    // which leaves the room a short load needs when a long one took the
    // rest. Where the whole reserve cannot be had, the largest half of it
    // that can is held, down to 16 MiB.
    const std::int64_t reserveBytes = (std::int64_t { 512 } << 20) + runtime::threadStacksBytes();
    constexpr std::int64_t leastReserveBytes = std::int64_t { 16 } << 20;
    const std::int64_t wanted =
        std::min(reserveBytes, std::max<std::int64_t>(end - file.position(), 0) * std::int64_t { sizeof(Record) });
    std::unique_ptr<char[]> reserve;
    for (std::int64_t bytes = wanted; !reserve && bytes > 0 && bytes >= std::min(wanted, leastReserveBytes); bytes /= 2)
        reserve.reset(new (std::nothrow) char[static_cast<std::size_t>(bytes)]);
    try {
        return detail::readRecordsInto(file, end, sink, prepare);
    } catch (const std::bad_alloc&) {
        reserve.reset();
        IoStatus::checkpoint();
        return IoStatus::outOfMemory();
    }
}

} // namespace belvora

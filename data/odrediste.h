#pragma once

// Where loaded records go, and the loop that reads them there.

#include "platform/runtime/io_status.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace belvora {

// Where loaded records go. Records are read straight into the room that
// `Mesta` gives, as many at a time as it has, so that a long file is not
// copied once more on its way into the list; `Primi` then takes each record
// that was read whole, in order, from the start of the room.
template <class Zapis> struct Odrediste {
    std::function<std::span<Zapis>()> Mesta;
    std::function<void(Zapis&)> Primi;
};

// Reads the records from the position of `fajl` up to record `kraj` into
// `odrediste`, as reading them one by one with a checkpoint after each read
// would: it stops at the first checkpoint that finds a number and returns
// that number, 0 when every record was read and taken. `sredi` sees each
// record before it is taken.
template <class Zapis, class Fajl, class Sredi>
int ProcitajZapise(Fajl& fajl, std::int64_t kraj, const Odrediste<Zapis>& odrediste, Sredi sredi)
{
    using runtime::IoStatus;
    while (fajl.position() < kraj) {
        const std::span<Zapis> mesta = odrediste.Mesta();
        // A number recorded before is found by the checkpoint after the next
        // read, whatever that read does: read just one record then.
        const bool zaostao = IoStatus::peek() != 0;
        const std::int64_t ostalo = kraj - fajl.position();
        const auto trazeno =
            static_cast<std::size_t>(zaostao ? 1 : std::min(static_cast<std::int64_t>(mesta.size()), ostalo));
        const std::size_t procitano = fajl.readMany(mesta.data(), trazeno);
        if (zaostao)
            return IoStatus::checkpoint();
        for (std::size_t i = 0; i < procitano; ++i) {
            sredi(mesta[i]);
            odrediste.Primi(mesta[i]);
            // A number recorded meanwhile stops the reading at the next
            // record's checkpoint, with that record not taken.
            if (i + 1 < procitano && IoStatus::peek() != 0)
                return IoStatus::checkpoint();
        }
        if (procitano < trazeno) {
            const int broj = IoStatus::checkpoint();
            return broj != 0 ? broj : IoStatus::ShortRead;
        }
    }
    return 0;
}

} // namespace belvora

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The clients file, open for the whole run.

#include "data/odrediste.h"
#include "data/prijava_gresaka.h"
#include "data/zapisi.h"
#include "platform/runtime/record_file.h"

#include <cstdint>
#include <string>

namespace belvora {

// The clients file "Klijenti.kln": one TKlijent per client, record i for
// entry i of the client list. It is opened (or created) once at start-up and
// stays open for reading and writing until the main window closes. Other
// processes may read and write it at the same time; we take no lock.
class BazaKlijenata {
public:
    static const std::u16string ImeFajla;

    explicit BazaKlijenata(PrijavaGresaka& reporter);

    // Opens the file, or creates it empty, and positions to record 0.
    bool OtvoriBazu();

    // Reads every whole record from record 0 on into `sink`, in order.
    // A failed read is reported and ends the reading. Returns true when every
    // record was read.
    bool CitajKlijente(const Odrediste<TKlijent>& sink);

    // Whether a client may be written at `index`. After a load that stopped
    // early the records from the stop on were never loaded: the list's
    // indices from there on name other clients on the disk than the list's
    // entries, so nothing is written there for the rest of the run. Records
    // that were loaded stay writable in place.
    [[nodiscard]] bool SmeUpis(std::int64_t index) const;

    // Writing at an index is two steps, because the save creates the visits
    // file in between: position first, then write and take the checkpoint.
    void Pozicioniraj(std::int64_t index);
    // Returns the I/O status number of the checkpoint, 0 on success. When the
    // positioning failed nothing is written and its number comes back here.
    // A write at an index that SmeUpis refuses writes nothing and returns
    // NijeUcitano.
    int Upisi(const TKlijent& record);
    static constexpr int NijeUcitano = -1;

    bool ZatvoriBazu();

private:
    PrijavaGresaka& reporter_;
    runtime::RecordFile FajlKlijenata;
    std::int64_t index_ = 0;
    // The records the last load took, and whether it took every one.
    std::int64_t loaded_ = 0;
    bool wholeLoad_ = true;
};

} // namespace belvora

// SPDX-License-Identifier: GPL-3.0-or-later
// The clients file's operations.
#include "data/baza_klijenata.h"

#include "platform/runtime/io_status.h"

namespace belvora {

using runtime::IoStatus;

const std::u16string BazaKlijenata::ImeFajla = u"Klijenti.kln";

BazaKlijenata::BazaKlijenata(PrijavaGresaka& reporter)
    : reporter_(reporter)
    , FajlKlijenata(sizeof(TKlijent))
{
}

bool BazaKlijenata::OtvoriBazu()
{
    FajlKlijenata.bind(ImeFajla);
    FajlKlijenata.openOrCreate();
    FajlKlijenata.seek(0);
    return checkpoint(reporter_, ImeFajla);
}

bool BazaKlijenata::CitajKlijente(const Odrediste<TKlijent>& sink)
{
    FajlKlijenata.seek(0);
    const std::int64_t count = FajlKlijenata.recordCount();
    // Only a record the sink took counts as loaded.
    loaded_ = 0;
    wholeLoad_ = false;
    const Odrediste<TKlijent> counted { sink.Mesta, [&](TKlijent& client) {
                                           sink.Primi(client);
                                           ++loaded_;
                                       } };
    // A record is handed on only when it was read whole, so its place needs
    // no clearing before the read.
    const int number = readRecords(
        FajlKlijenata, count, counted, [](TKlijent& client) { client.Izmenjen = JeIzmenjen(client) ? 1 : 0; });
    if (number != 0) {
        reporter_.PrijaviGresku(ImeFajla, number);
        return false;
    }
    wholeLoad_ = true;
    return true;
}

bool BazaKlijenata::SmeUpis(std::int64_t index) const
{
    return wholeLoad_ || index < loaded_;
}

void BazaKlijenata::Pozicioniraj(std::int64_t index)
{
    index_ = index;
    if (SmeUpis(index))
        FajlKlijenata.seek(index);
}

int BazaKlijenata::Upisi(const TKlijent& record)
{
    if (!SmeUpis(index_))
        return NijeUcitano;
    FajlKlijenata.write(&record);
    return IoStatus::checkpoint();
}

bool BazaKlijenata::ZatvoriBazu()
{
    FajlKlijenata.close();
    return checkpoint(reporter_, ImeFajla);
}

} // namespace belvora

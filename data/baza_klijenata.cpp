// The clients file's operations.
#include "data/baza_klijenata.h"

#include "platform/runtime/io_status.h"

namespace belvora {

using runtime::IoStatus;

const std::u16string BazaKlijenata::ImeFajla = u"Klijenti.kln";

BazaKlijenata::BazaKlijenata(PrijavaGresaka& prijava)
    : prijava_(prijava)
    , FajlKlijenata(sizeof(TKlijent))
{
}

bool BazaKlijenata::OtvoriBazu()
{
    FajlKlijenata.bind(ImeFajla);
    FajlKlijenata.openOrCreate();
    FajlKlijenata.seek(0);
    return checkpoint(prijava_, ImeFajla);
}

bool BazaKlijenata::CitajKlijente(const Odrediste<TKlijent>& odrediste)
{
    FajlKlijenata.seek(0);
    const std::int64_t count = FajlKlijenata.recordCount();
    // A record is handed on only when it was read whole, so its place needs
    // no clearing before the read.
    const int number = ProcitajZapise(
        FajlKlijenata, count, odrediste, [](TKlijent& klijent) { klijent.Izmenjen = JeIzmenjen(klijent) ? 1 : 0; });
    if (number != 0) {
        prijava_.PrijaviGresku(ImeFajla, number);
        return false;
    }
    return true;
}

void BazaKlijenata::Pozicioniraj(std::int64_t indeks)
{
    FajlKlijenata.seek(indeks);
}

int BazaKlijenata::Upisi(const TKlijent& bafer)
{
    FajlKlijenata.write(&bafer);
    return IoStatus::checkpoint();
}

bool BazaKlijenata::ZatvoriBazu()
{
    FajlKlijenata.close();
    return checkpoint(prijava_, ImeFajla);
}

} // namespace belvora

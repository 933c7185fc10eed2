#include "data/baza_klijenata.h"

#include "platform/runtime/io_status.h"

namespace belvora {

using runtime::IoStatus;

const std::u16string BazaKlijenata::ImeFajla = u"Klijenti.kln";

BazaKlijenata::BazaKlijenata(PrijavaGresaka& prijava)
    : prijava_(prijava)
    , FajlKlijenata_(sizeof(TKlijent))
{
}

bool BazaKlijenata::OtvoriBazu()
{
    FajlKlijenata_.bind(ImeFajla);
    FajlKlijenata_.openOrCreate();
    FajlKlijenata_.seek(0);
    if (const int broj = IoStatus::checkpoint()) {
        prijava_.PrijaviGresku(ImeFajla, broj);
        return false;
    }
    return true;
}

bool BazaKlijenata::CitajKlijente(const std::function<void(const TKlijent&)>& dodaj)
{
    KrozBafer<TKlijent> bafer(dodaj);
    return CitajKlijente(bafer.odrediste());
}

bool BazaKlijenata::CitajKlijente(const Odrediste<TKlijent>& odrediste)
{
    FajlKlijenata_.seek(0);
    const std::int64_t broj = FajlKlijenata_.recordCount();
    // A record is handed on only when it was read whole, so its place needs
    // no clearing before the read.
    const int greska = ProcitajZapise(
        FajlKlijenata_, broj, odrediste, [](TKlijent& klijent) { klijent.Izmenjen = JeIzmenjen(klijent) ? 1 : 0; });
    if (greska != 0) {
        prijava_.PrijaviGresku(ImeFajla, greska);
        return false;
    }
    return true;
}

void BazaKlijenata::Pozicioniraj(std::int64_t indeks)
{
    FajlKlijenata_.seek(indeks);
}

int BazaKlijenata::Upisi(const TKlijent& bafer)
{
    FajlKlijenata_.write(&bafer);
    return IoStatus::checkpoint();
}

bool BazaKlijenata::ZatvoriBazu()
{
    FajlKlijenata_.close();
    if (const int broj = IoStatus::checkpoint()) {
        prijava_.PrijaviGresku(ImeFajla, broj);
        return false;
    }
    return true;
}

} // namespace belvora

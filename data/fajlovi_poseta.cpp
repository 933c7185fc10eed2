#include "data/fajlovi_poseta.h"

#include "platform/runtime/file_system.h"
#include "platform/runtime/io_status.h"
#include "platform/runtime/record_file.h"

namespace belvora {

using runtime::IoStatus;
using runtime::RecordFile;

namespace {

std::u16string imeZaBroj(std::uint64_t n)
{
    std::u16string cifre;
    do {
        cifre.insert(cifre.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n > 0);
    return u"p" + cifre + u".kln";
}

// Binds the name and opens the file, or creates it empty. A name that names
// no file is not opened at all, so the steps after it fail as on a file that
// could not be opened.
void otvoriIliNapravi(RecordFile& fajl, const std::u16string& ime)
{
    fajl.bind(ime);
    if (JeImeFajlaPoseta(ime))
        fajl.openOrCreate();
}

} // namespace

bool JeImeFajlaPoseta(std::u16string_view ime)
{
    constexpr std::u16string_view nastavak = u".kln";
    if (ime.size() < 1 + 1 + nastavak.size() || ime.front() != u'p' || !ime.ends_with(nastavak))
        return false;
    for (std::size_t i = 1; i < ime.size() - nastavak.size(); ++i) {
        if (ime[i] < u'0' || ime[i] > u'9')
            return false;
    }
    return true;
}

std::u16string NadjiSlobodnoIme()
{
    for (std::uint64_t n = 1;; ++n) {
        std::u16string ime = imeZaBroj(n);
        if (!runtime::fileExists(ime))
            return ime;
    }
}

IshodPravljenja NapraviFajlPoseta(const std::u16string& ime, PrijavaGresaka& prijava)
{
    RecordFile fajl(sizeof(TPoseta));
    fajl.bind(ime);
    if (JeImeFajlaPoseta(ime) && fajl.createNew() == RecordFile::CreateResult::AlreadyExists)
        return IshodPravljenja::ImeZauzeto;
    // A creation that failed reaches the checkpoint as 103, from the close.
    fajl.close();
    if (const int broj = IoStatus::checkpoint()) {
        prijava.PrijaviGresku(ime, broj);
        return IshodPravljenja::Greska;
    }
    return IshodPravljenja::Napravljen;
}

void UcitajPosete(const std::u16string& ime, PrijavaGresaka& prijava, const std::function<void(const TPoseta&)>& dodaj)
{
    KrozBafer<TPoseta> bafer(dodaj);
    UcitajPosete(ime, prijava, bafer.odrediste());
}

void UcitajPosete(const std::u16string& ime, PrijavaGresaka& prijava, const Odrediste<TPoseta>& odrediste)
{
    if (!JeImeFajlaPoseta(ime))
        return;
    RecordFile fajl(sizeof(TPoseta));
    otvoriIliNapravi(fajl, ime);
    fajl.seek(0);
    if (const int broj = IoStatus::checkpoint()) {
        prijava.PrijaviGresku(ime, broj);
        return;
    }
    const std::int64_t broj = fajl.recordCount();
    // A record is handed on only when it was read whole.
    if (const int greska = ProcitajZapise(fajl, broj, odrediste, [](TPoseta&) {}))
        prijava.PrijaviGresku(ime, greska);
    fajl.close();
    if (const int greska = IoStatus::checkpoint())
        prijava.PrijaviGresku(ime, greska);
}

void UpisiPosetu(const std::u16string& ime, std::int64_t indeks, const TPoseta& poseta, PrijavaGresaka& prijava)
{
    RecordFile fajl(sizeof(TPoseta));
    otvoriIliNapravi(fajl, ime);
    fajl.seek(0);
    if (const int broj = IoStatus::checkpoint()) {
        prijava.PrijaviGresku(ime, broj);
        return;
    }
    fajl.seek(indeks);
    fajl.write(&poseta);
    if (const int broj = IoStatus::checkpoint())
        prijava.PrijaviGresku(ime, broj);
    fajl.close();
    if (const int broj = IoStatus::checkpoint())
        prijava.PrijaviGresku(ime, broj);
}

bool BrisiPosete(const std::u16string& ime, NacinBrisanja nacin, std::int64_t brojPoseta, PrijavaGresaka& prijava)
{
    RecordFile fajl(sizeof(TPoseta));
    otvoriIliNapravi(fajl, ime);
    fajl.seek(nacin == NacinBrisanja::Poslednja ? brojPoseta - 1 : 0);
    bool odseceno = false;
    if (const int broj = IoStatus::checkpoint()) {
        prijava.PrijaviGresku(ime, broj);
    } else {
        fajl.truncate();
        if (const int greska = IoStatus::checkpoint())
            prijava.PrijaviGresku(ime, greska);
        else
            odseceno = true;
    }
    // When the open failed the close fails as well, so that failure is
    // reported a second time.
    fajl.close();
    if (const int broj = IoStatus::checkpoint())
        prijava.PrijaviGresku(ime, broj);
    return odseceno;
}

} // namespace belvora

// The visits-file operations, each opening and closing its file.
#include "data/fajlovi_poseta.h"

#include "platform/runtime/file_system.h"
#include "platform/runtime/record_file.h"
#include "platform/runtime/utf16.h"

namespace belvora {

using runtime::RecordFile;

namespace {

std::u16string nameFor(std::uint64_t number)
{
    std::u16string name = u"p";
    runtime::appendDecimal(name, number);
    return name + u".kln";
}

// Binds the name and opens the file, or creates it empty. A name that names
// no file is not opened at all, so the steps after it fail as on a file that
// could not be opened.
void openOrCreate(RecordFile& file, const std::u16string& name)
{
    file.bind(name);
    if (JeImeFajlaPoseta(name))
        file.openOrCreate();
}

} // namespace

bool JeImeFajlaPoseta(std::u16string_view ime)
{
    constexpr std::u16string_view extension = u".kln";
    if (ime.size() < 1 + 1 + extension.size() || ime.front() != u'p' || !ime.ends_with(extension))
        return false;
    for (std::size_t i = 1; i < ime.size() - extension.size(); ++i) {
        if (ime[i] < u'0' || ime[i] > u'9')
            return false;
    }
    return true;
}

std::u16string NadjiSlobodnoIme()
{
    for (std::uint64_t n = 1;; ++n) {
        std::u16string ime = nameFor(n);
        if (!runtime::fileExists(ime))
            return ime;
    }
}

IshodPravljenja NapraviFajlPoseta(const std::u16string& ime, PrijavaGresaka& prijava)
{
    RecordFile file(sizeof(TPoseta));
    file.bind(ime);
    if (JeImeFajlaPoseta(ime) && file.createNew() == RecordFile::CreateResult::AlreadyExists)
        return IshodPravljenja::ImeZauzeto;
    // A creation that failed reaches the checkpoint as 103, from the close.
    file.close();
    return checkpoint(prijava, ime) ? IshodPravljenja::Napravljen : IshodPravljenja::Greska;
}

void CitajFajlPoseta(const std::u16string& ime, PrijavaGresaka& prijava, const Odrediste<TPoseta>& odrediste)
{
    if (!JeImeFajlaPoseta(ime))
        return;
    RecordFile file(sizeof(TPoseta));
    openOrCreate(file, ime);
    file.seek(0);
    if (!checkpoint(prijava, ime))
        return;
    const std::int64_t count = file.recordCount();
    // A record is handed on only when it was read whole.
    if (const int number = ProcitajZapise(file, count, odrediste, [](TPoseta&) {}))
        prijava.PrijaviGresku(ime, number);
    file.close();
    checkpoint(prijava, ime);
}

void UpisiUFajlPoseta(const std::u16string& ime, std::int64_t indeks, const TPoseta& poseta, PrijavaGresaka& prijava)
{
    RecordFile file(sizeof(TPoseta));
    openOrCreate(file, ime);
    file.seek(0);
    if (!checkpoint(prijava, ime))
        return;
    file.seek(indeks);
    file.write(&poseta);
    checkpoint(prijava, ime);
    file.close();
    checkpoint(prijava, ime);
}

bool SeciFajlPoseta(const std::u16string& ime, NacinBrisanja nacin, std::int64_t brojPoseta, PrijavaGresaka& prijava)
{
    RecordFile file(sizeof(TPoseta));
    openOrCreate(file, ime);
    file.seek(nacin == NacinBrisanja::Poslednja ? brojPoseta - 1 : 0);
    bool cut = false;
    if (checkpoint(prijava, ime)) {
        file.truncate();
        cut = checkpoint(prijava, ime);
    }
    // When the open failed the close fails as well, so that failure is
    // reported a second time.
    file.close();
    checkpoint(prijava, ime);
    return cut;
}

} // namespace belvora

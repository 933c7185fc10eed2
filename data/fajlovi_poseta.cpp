// SPDX-License-Identifier: GPL-3.0-or-later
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

bool JeImeFajlaPoseta(std::u16string_view name)
{
    constexpr std::u16string_view extension = u".kln";
    if (name.size() < 1 + 1 + extension.size() || name.front() != u'p' || !name.ends_with(extension))
        return false;
    for (std::size_t i = 1; i < name.size() - extension.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    }
    return true;
}

std::u16string NadjiSlobodnoIme()
{
    for (std::uint64_t n = 1;; ++n) {
        std::u16string name = nameFor(n);
        if (!runtime::fileExists(name))
            return name;
    }
}

IshodPravljenja NapraviFajlPoseta(const std::u16string& name, PrijavaGresaka& reporter)
{
    RecordFile file(sizeof(TPoseta));
    file.bind(name);
    if (JeImeFajlaPoseta(name) && file.createNew() == RecordFile::CreateResult::AlreadyExists)
        return IshodPravljenja::ImeZauzeto;
    // A creation that failed reaches the checkpoint as 103, from the close.
    file.close();
    return checkpoint(reporter, name) ? IshodPravljenja::Napravljen : IshodPravljenja::Greska;
}

bool CitajFajlPoseta(const std::u16string& name, PrijavaGresaka& reporter, const Odrediste<TPoseta>& sink)
{
    if (!JeImeFajlaPoseta(name))
        return true;
    RecordFile file(sizeof(TPoseta));
    openOrCreate(file, name);
    file.seek(0);
    if (!checkpoint(reporter, name))
        return false;
    const std::int64_t count = file.recordCount();
    // A record is handed on only when it was read whole.
    const int number = readRecords(file, count, sink, [](TPoseta&) {});
    if (number != 0)
        reporter.PrijaviGresku(name, number);
    file.close();
    // A close that failed after every record was read loses none of them.
    checkpoint(reporter, name);
    return number == 0;
}

void UpisiUFajlPoseta(const std::u16string& name, std::int64_t index, const TPoseta& visit, PrijavaGresaka& reporter)
{
    RecordFile file(sizeof(TPoseta));
    openOrCreate(file, name);
    file.seek(0);
    if (!checkpoint(reporter, name))
        return;
    file.seek(index);
    file.write(&visit);
    checkpoint(reporter, name);
    file.close();
    checkpoint(reporter, name);
}

bool SeciFajlPoseta(const std::u16string& name, NacinBrisanja mode, std::int64_t visitCount, PrijavaGresaka& reporter)
{
    RecordFile file(sizeof(TPoseta));
    openOrCreate(file, name);
    file.seek(mode == NacinBrisanja::Poslednja ? visitCount - 1 : 0);
    bool cut = false;
    if (checkpoint(reporter, name)) {
        file.truncate();
        cut = checkpoint(reporter, name);
    }
    // When the open failed the close fails as well, so that failure is
    // reported a second time.
    file.close();
    checkpoint(reporter, name);
    return cut;
}

} // namespace belvora

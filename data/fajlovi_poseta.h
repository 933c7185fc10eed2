// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The visits files: their names, finding a free name, and creating, reading,
// writing and cutting one file.

#include "data/odrediste.h"
#include "data/prijava_gresaka.h"
#include "data/zapisi.h"

#include <cstdint>
#include <string>
#include <string_view>

// The per-client visits files "p<N>.kln": a plain sequence of TPoseta. Unlike
// the clients file, a visits file is open only within one operation.
//
// A visits-file name comes from the clients file, which the user may have
// received from someone else. Only a plain name "p" + decimal digits + ".kln"
// is ever opened, created, written or truncated; any other name is handled
// like an empty one, which names no file.

namespace belvora {

bool JeImeFajlaPoseta(std::u16string_view name);

// The first "p<N>.kln", N = 1, 2, …, for which no file exists in the data
// folder. A directory of that name does not count. Nothing is created.
std::u16string NadjiSlobodnoIme();

enum class IshodPravljenja { Napravljen, ImeZauzeto, Greska };

// Creates the named file empty, only when no file of that name exists, in one
// atomic step: an existing file is never emptied. ImeZauzeto means another
// program took the name first; nothing is reported then. A failure is
// reported with the name.
IshodPravljenja NapraviFajlPoseta(const std::u16string& name, PrijavaGresaka& reporter);

// Reads every whole record of the named file into `sink`, in order,
// opening the file or creating it empty. A name that names no file touches
// nothing. Returns false when the load stopped before the file's end (a
// failed open or read, or lack of memory, each reported): the records from
// the stop on were not loaded.
bool CitajFajlPoseta(const std::u16string& name, PrijavaGresaka& reporter, const Odrediste<TPoseta>& sink);

// Writes one visit at record `index`; a gap before it reads back as zero
// records.
void UpisiUFajlPoseta(const std::u16string& name, std::int64_t index, const TPoseta& visit, PrijavaGresaka& reporter);

enum class NacinBrisanja { Poslednja = 1, Sve = 2 };

// Cuts the file after the first `visitCount` − 1 records (the last visit) or
// at record 0 (all visits). Returns true when the cut succeeded, so that the
// caller drops the same entries from its list.
bool SeciFajlPoseta(const std::u16string& name, NacinBrisanja mode, std::int64_t visitCount, PrijavaGresaka& reporter);

} // namespace belvora

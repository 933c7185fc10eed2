// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Data folders for the benchmarks: a program folder with its "baza" holding a
// clients file of realistic clients and the few visits files the benchmarks
// open.

#include <QString>

#include <string>

namespace belvora::bench {

inline constexpr int VisitsOfShownClient = 10;
inline constexpr int VisitsOfBusyClient = 10'000;

struct GeneratedFolder {
    int clients = 0;
    std::string root; // the program folder, with a trailing '/'
    // Client 0 (shown at start-up) and the last client own VisitsOfShownClient
    // visits, the middle one VisitsOfBusyClient; no other visits file exists.
    // A folder of no clients has an empty clients file and nothing else.
    int shownClient = 0;
    int busyClient = 0;
    QString firstName; // the name of client 0
    // One name in a hundred contains the search text.
    int searchHits = 0;

    [[nodiscard]] std::u16string exeFolder() const;
    [[nodiscard]] std::string clientsFile() const { return root + "baza/Klijenti.kln"; }
    [[nodiscard]] std::string visitsFile(int client) const;
};

// What a user types to find one client in a hundred: part of a surname that
// only those clients carry, written in lower case.
QString searchText();

// Writes a folder of `clients` clients under `parent`, always the same data
// for the same count.
GeneratedFolder generateFolder(const std::string& parent, int clients);

// Reads a file once so that the timings start from the page cache.
void warmPageCache(const std::string& path);

// CPU time of the calling thread in seconds, for the manual timings. All the
// measured work runs on the UI thread, over files in the page cache; unlike
// the wall clock, this time does not grow when other programs share the
// processors.
double cpuTime();

} // namespace belvora::bench

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts the kill driver types, shared with the test that checks the files
// it leaves. Every text carries the client index, for a visit also the visit
// index, and a version number, so that a record on disk tells which save
// wrote it. The notes and visit texts are long enough for a record to span
// several pages, so a record that mixes two saves cannot hide.

#include <cstddef>
#include <string>

namespace belvora::kill {

inline std::string repeated(const std::string& piece, std::size_t atMost)
{
    std::string text;
    while (text.size() + piece.size() <= atMost)
        text += piece;
    return text;
}

inline std::string clientName(int client, long version)
{
    return "K" + std::to_string(client) + "-v" + std::to_string(version);
}

inline std::string clientPhone(int client, long version)
{
    return "T" + std::to_string(client) + "-v" + std::to_string(version);
}

inline std::string clientAddress(int client, long version)
{
    return "Ulica A" + std::to_string(client) + "-v" + std::to_string(version);
}

inline std::string clientNote(int client, long version)
{
    return repeated("N" + std::to_string(client) + "-v" + std::to_string(version) + " ", 1990);
}

inline std::string visitLabel(int client, int visit, long version)
{
    return "V" + std::to_string(client) + "." + std::to_string(visit) + "-v" + std::to_string(version);
}

inline std::string visitText(int client, int visit, long version)
{
    return repeated(
        "P" + std::to_string(client) + "." + std::to_string(visit) + "-v" + std::to_string(version) + " ", 1990);
}

namespace detail {

// Reads a decimal number at `pos`, at most 9 digits, no leading zeros.
inline bool number(const std::string& text, std::size_t& pos, long& value)
{
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 9)
        value = value * 10 + (text[pos++] - '0');
    return pos > start && (pos - start == 1 || text[start] != '0');
}

inline bool literal(const std::string& text, std::size_t& pos, const char* what)
{
    for (; *what != '\0'; ++what, ++pos) {
        if (pos >= text.size() || text[pos] != *what)
            return false;
    }
    return true;
}

} // namespace detail

// "K<client>-v<version>" → client and version.
inline bool parseClientName(const std::string& name, int& client, long& version)
{
    std::size_t pos = 0;
    long k = 0;
    if (!detail::literal(name, pos, "K") || !detail::number(name, pos, k) || !detail::literal(name, pos, "-v")
        || !detail::number(name, pos, version) || pos != name.size())
        return false;
    client = static_cast<int>(k);
    return true;
}

// "V<client>.<visit>-v<version>" → client, visit and version.
inline bool parseVisitLabel(const std::string& label, int& client, int& visit, long& version)
{
    std::size_t pos = 0;
    long k = 0;
    long j = 0;
    if (!detail::literal(label, pos, "V") || !detail::number(label, pos, k) || !detail::literal(label, pos, ".")
        || !detail::number(label, pos, j) || !detail::literal(label, pos, "-v") || !detail::number(label, pos, version)
        || pos != label.size())
        return false;
    client = static_cast<int>(k);
    visit = static_cast<int>(j);
    return true;
}

} // namespace belvora::kill

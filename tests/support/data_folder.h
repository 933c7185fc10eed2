// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/zapisi.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

namespace belvora::test {

// A fresh temporary folder that stands for the executable's folder, with
// helpers that write and read the data files in its "baza" folder.
class DataFolder {
public:
    DataFolder();

    // The executable's folder, with a trailing separator.
    [[nodiscard]] std::u16string exeFolder() const;
    [[nodiscard]] QString path() const { return dir_.path(); }
    // The data folder "baza" (created on request).
    [[nodiscard]] QString baza() const { return dir_.path() + QStringLiteral("/baza"); }
    void makeBaza() const;
    [[nodiscard]] QString file(const QString& name) const { return baza() + u'/' + name; }

    void writeFile(const QString& name, const QByteArray& bytes) const;
    [[nodiscard]] QByteArray readFile(const QString& name) const;
    [[nodiscard]] qint64 fileSize(const QString& name) const;
    [[nodiscard]] bool exists(const QString& name) const;

    void writeClients(const std::vector<TKlijent>& clients) const;
    [[nodiscard]] std::vector<TKlijent> readClients() const;
    void writeVisits(const QString& name, const std::vector<TPoseta>& visits) const;
    [[nodiscard]] std::vector<TPoseta> readVisits(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// Every entry under `root`, by relative path: a directory, a link with its
// target (a link to /dev/full is never read), or a file with its bytes.
std::map<QString, QByteArray> folderSnapshot(const QString& root);

TKlijent client(const QString& name, const QString& visitsFile = {}, const QString& phone = {},
    const QString& address = {}, const QString& note = {});
TPoseta visit(const QString& label, const QString& text = {});
QString text(const char16_t* field, std::size_t width);

template <std::size_t N> QString text(const char16_t (&field)[N])
{
    return text(field, N);
}

} // namespace belvora::test

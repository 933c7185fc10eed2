// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary folder that stands for the executable's folder, with the data
// files written and read back as records.
#include "tests/support/data_folder.h"

#include "app/tekst.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace belvora::test {

// Constructing dir_ creates the folder on disk, and destroying it removes the folder with its
// contents. The "baza" folder appears only with makeBaza() or the first write.
DataFolder::DataFolder() = default;

std::u16string DataFolder::exeFolder() const
{
    // As the program entry gives it: in the system's own separators.
    return KaoU16(QDir::toNativeSeparators(dir_.path() + u'/'));
}

void DataFolder::makeBaza() const
{
    // mkpath() also succeeds when the folder exists, so each write can call this.
    QDir().mkpath(baza());
}

void DataFolder::writeFile(const QString& name, const QByteArray& bytes) const
{
    makeBaza();
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// A missing file and an empty one both read as no bytes; fileSize() tells them apart with -1 and
// 0.
QByteArray DataFolder::readFile(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 DataFolder::fileSize(const QString& name) const
{
    const QFileInfo info(file(name));
    return info.exists() ? info.size() : -1;
}

bool DataFolder::exists(const QString& name) const
{
    return QFileInfo::exists(file(name));
}

namespace {

// The file image is the records' own memory, end to end without a header, so Record must be
// trivially copyable. The bytes are copied and outlive the vector.
template <class Record> QByteArray bytesOf(const std::vector<Record>& records)
{
    return { reinterpret_cast<const char*>(records.data()), static_cast<qsizetype>(records.size() * sizeof(Record)) };
}

template <class Record> std::vector<Record> recordsOf(const QByteArray& bytes)
{
    // Whole records only: with a 100-byte Record, 250 bytes give two and the last 50 are dropped.
    std::vector<Record> records(static_cast<std::size_t>(bytes.size()) / sizeof(Record));
    // An empty vector may have a null data(), which memcpy must not be given even for zero bytes.
    if (!records.empty())
        std::memcpy(records.data(), bytes.constData(), records.size() * sizeof(Record));
    return records;
}

} // namespace

void DataFolder::writeClients(const std::vector<TKlijent>& clients) const
{
    writeFile(QStringLiteral("Klijenti.kln"), bytesOf(clients));
}

std::vector<TKlijent> DataFolder::readClients() const
{
    return recordsOf<TKlijent>(readFile(QStringLiteral("Klijenti.kln")));
}

void DataFolder::writeVisits(const QString& name, const std::vector<TPoseta>& visits) const
{
    writeFile(name, bytesOf(visits));
}

std::vector<TPoseta> DataFolder::readVisits(const QString& name) const
{
    return recordsOf<TPoseta>(readFile(name));
}

std::map<QString, QByteArray> folderSnapshot(const QString& root)
{
    std::map<QString, QByteArray> out;
    const QDir base(root);
    // Links are listed but not followed, so a link to a parent folder cannot make the walk
    // endless. System brings in broken links as well.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray what;
        // Asked before isDir(), which looks through a link and would record one to a folder as a
        // plain directory.
        if (info.isSymLink()) {
            what = "<link> " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            what = "<dir>";
        } else {
            QFile f(info.filePath());
            what = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
        // Relative keys let snapshots of two different roots compare equal.
        out[base.relativeFilePath(info.filePath())] = what;
    }
    return out;
}

TKlijent client(
    const QString& name, const QString& visitsFile, const QString& phone, const QString& address, const QString& note)
{
    TKlijent k = NultiKlijent();
    UpisiTekst(k.ImeIPrezime, KaoU16(name));
    UpisiTekst(k.Telefon, KaoU16(phone));
    UpisiTekst(k.Adresa, KaoU16(address));
    UpisiTekst(k.Napomena, KaoU16(note));
    UpisiTekst(k.FajlPoseta, KaoU16(visitsFile));
    return k;
}

TPoseta visit(const QString& label, const QString& text)
{
    TPoseta p = NultaPoseta();
    UpisiTekst(p.Vreme, KaoU16(label));
    UpisiTekst(p.Tekst, KaoU16(text));
    return p;
}

QString text(const char16_t* field, std::size_t width)
{
    return KaoQString(CitajTekst(field, width));
}

} // namespace belvora::test

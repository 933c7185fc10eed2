// SPDX-License-Identifier: GPL-3.0-or-later
// Visits-file names read from a record that are not plain "p<digits>.kln":
// never opened, and replaced by a fresh name at the next save.
#include "tests/app/app_fixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace belvora::test {
namespace {

// A visits-file name read from the clients file that is not "p" + digits +
// ".kln" must be handled like an empty one: nothing is read, written,
// truncated or created under it.
struct UnsafeCase {
    std::string label;
    QString name;
    // Whether a file with visits already lies where the name points.
    bool present;
};

void PrintTo(const UnsafeCase& c, std::ostream* out)
{
    *out << '"' << c.name.toStdString() << '"' << (c.present ? " present" : " absent");
}

// A short absolute path outside the test folder: it must fit the 14 units of
// the field. Chosen once per process, among names nobody uses.
QString absoluteName()
{
#ifdef _WIN32
    const QString pattern = QStringLiteral("C:\\b%1.kln");
#else
    const QString pattern = QStringLiteral("/tmp/b%1.kln");
#endif
    static const QString name = [&] {
        for (unsigned n = static_cast<unsigned>(QCoreApplication::applicationPid()) & 0xFFFFU;; n = (n + 1) & 0xFFFFU) {
            const QString candidate = pattern.arg(n, 4, 16, QLatin1Char('0'));
            if (!QFileInfo::exists(candidate))
                return candidate;
        }
    }();
    return name;
}

std::vector<UnsafeCase> unsafeCases()
{
    std::vector<UnsafeCase> cases = {
        { "Empty", "", false },
        { "ClientsFile", "Klijenti.kln", true },
        { "PathThroughASubfolder", "p1/../p2.kln", true },
    };
    const std::pair<std::string, QString> named[] = {
        { "ParentFolder", "../outside.kln" },
        { "AbsolutePath", absoluteName() },
        { "DeviceName", "CON" },
        { "ExtraExtension", "p1.kln.x" },
    };
    for (const auto& [label, name] : named) {
        cases.push_back({ label + "Absent", name, false });
        cases.push_back({ label + "Present", name, true });
    }
    return cases;
}

class UnsafeNames : public AppTest, public ::testing::WithParamInterface<UnsafeCase> {
protected:
    void TearDown() override
    {
        AppTest::TearDown();
        QFile::remove(absoluteName());
    }

    // Every entry under the test folder (the data folder and its parent),
    // with the size and a hash of each file.
    std::vector<std::string> snapshot() const
    {
        std::vector<std::string> out;
        const QDir root(folder.path());
        QDirIterator it(folder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QString line = root.relativeFilePath(info.filePath());
            if (info.isDir()) {
                line += QStringLiteral(" <dir>");
            } else {
                QFile f(info.filePath());
                const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
                line +=
                    QStringLiteral(" %1 bytes %2")
                        .arg(bytes.size())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()));
            }
            out.push_back(line.toStdString());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // What lies where the name points, when it lies outside the test folder.
    static QByteArray outside(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
};

TEST_P(UnsafeNames, AreNeverOpenedAndTheSaveGivesAFreshName)
{
    const UnsafeCase& c = GetParam();
#ifdef _WIN32
    if (c.name == QStringLiteral("CON") && c.present)
        GTEST_SKIP() << "On Windows no file can be named CON: the name is always the console device";
#endif
    folder.writeClients({ client("Ana", c.name) });
    const QString target = c.name.isEmpty() ? QString() : QDir(folder.baza()).absoluteFilePath(c.name);
    const bool targetIsClientsFile = target == folder.file("Klijenti.kln");
    if (c.present && !targetIsClientsFile) {
        if (QDir::isRelativePath(c.name)) {
            // Make the folders of the name as written, "p1" of "p1/../p2.kln" too.
            QDir dir(folder.baza());
            const QStringList parts = c.name.split(u'/');
            for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
                dir.mkdir(parts[i]);
                ASSERT_TRUE(dir.cd(parts[i]));
            }
        }
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const TPoseta visits[] = { visit("01.01.2020 10:00", "tuđa"), visit("02.01.2020 10:00", "poseta") };
        f.write(reinterpret_cast<const char*>(visits), sizeof visits);
    }
    const std::vector<std::string> before = snapshot();
    const QByteArray absoluteBefore = outside(absoluteName());

    MainWindowParts w = start();

    EXPECT_EQ(w.ListaPoseta->count(), 0);
    EXPECT_EQ(snapshot(), before);

    // A write fails as on a file that cannot be opened.
    w.ListaPoseta->addEntry(QStringLiteral("03.01.2020 10:00"), visit("03.01.2020 10:00", "nova"));
    boxes.expectWarning(fileErrorMessage(103, c.name));
    w.UpisiPosetu(0);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(snapshot(), before);

    // So does a delete, reported twice; the list keeps its entry.
    boxes.expectWarning(fileErrorMessage(103, c.name));
    boxes.expectWarning(fileErrorMessage(103, c.name));
    w.BrisiPosete(2);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(w.ListaPoseta->count(), 1);
    EXPECT_EQ(snapshot(), before);

    // The save finds no visits file under the name and makes a fresh one.
    QTest::keyClicks(w.EdTelefon, "011");
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    EXPECT_EQ(text(w.ListaImena->record<TKlijent>(0).FajlPoseta), "p1.kln");
    const std::vector<TKlijent> stored = folder.readClients();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(text(stored[0].FajlPoseta), "p1.kln");
    EXPECT_EQ(text(stored[0].Telefon), "011");
    EXPECT_TRUE(QFileInfo(folder.file("p1.kln")).isFile());
    EXPECT_EQ(folder.fileSize("p1.kln"), 0);

    // Nothing else changed: only the clients file and the new visits file.
    std::vector<std::string> after = snapshot();
    const auto changed = [](const std::string& line) {
        return line.starts_with("baza/Klijenti.kln ") || line.starts_with("baza/p1.kln ");
    };
    std::erase_if(after, changed);
    std::vector<std::string> unchanged = before;
    std::erase_if(unchanged, changed);
    EXPECT_EQ(after, unchanged);
    EXPECT_EQ(outside(absoluteName()), absoluteBefore);
}

INSTANTIATE_TEST_SUITE_P(, UnsafeNames, ::testing::ValuesIn(unsafeCases()),
    [](const ::testing::TestParamInfo<UnsafeCase>& info) { return info.param.label; });

} // namespace
} // namespace belvora::test

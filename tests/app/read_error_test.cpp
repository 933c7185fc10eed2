// SPDX-License-Identifier: GPL-3.0-or-later
// A data file that the disk fails to read from some byte on, as a bad sector
// or a failing USB stick does: a read up to that byte delivers the bytes
// before it, and the next read fails with the system's number; or, as a
// share or Windows' ReadFile does, a read that covers the byte fails whole
// and delivers nothing. The files
// live on the failing file system of tests/support/failing_fs.py, which
// tests/support/with-failing-fs.sh mounts around this executable. Every
// record that ends before the failing byte is listed, as if the records had
// been read one at a time, and the guards count exactly those as loaded.
#include "tests/app/app_fixture.h"
#include "tests/controls/qstring_printer.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace belvora::test {
namespace {

constexpr qint64 KlijentB = sizeof(TKlijent);
constexpr qint64 PosetaB = sizeof(TPoseta);
// The records of one read-ahead block of the record file.
constexpr qint64 blockOf(qint64 recordSize)
{
    return 256 * 1024 / recordSize;
}

const QString K = QStringLiteral("Klijenti.kln");
const QString P1 = QStringLiteral("p1.kln");

// The number a read of a failing sector fails with: EIO on Linux; on Windows
// the system's own, which Wine gives as ERROR_NOT_READY for an EIO beneath
// it (a disk of Windows' own may say ERROR_CRC instead).
#ifdef _WIN32
constexpr int readFailure = 21;
#else
constexpr int readFailure = 5;
#endif

QString failingFolder()
{
    return QString::fromLocal8Bit(qgetenv("BELVORA_FAILING_FOLDER"));
}

// Where a case fails, and the records its file holds.
struct Cut {
    const char* where;
    int records;
    qint64 failAt;
};

// How the disk fails a read that reaches the failing byte.
enum class Failure { ShortThenError, WholeRequest };

void PrintTo(Failure f, std::ostream* os)
{
    *os << (f == Failure::WholeRequest ? "the whole request fails" : "a short read, then an error");
}

class ReadError : public AppTest, public ::testing::WithParamInterface<Failure> {
public:
    // Every data folder of these tests is made on the failing file system.
    static void SetUpTestSuite()
    {
        const QByteArray at = qgetenv("BELVORA_FAILING_FOLDER");
        qputenv("TMPDIR", at);
        qputenv("TMP", at);
        qputenv("TEMP", at);
    }

protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_FALSE(failingFolder().isEmpty()) << "run through tests/support/with-failing-fs.sh";
        ASSERT_TRUE(QDir::cleanPath(folder.path()).startsWith(QDir::cleanPath(failingFolder()) + u'/'))
            << folder.path().toStdString();
    }

    void TearDown() override
    {
        failReadsOf({}, 0);
        AppTest::TearDown();
    }

    // From now on the reads of the data file `name` fail from byte `at` on;
    // an empty name lets every file be read again.
    void failReadsOf(const QString& name, qint64 at) const
    {
        QFile control(QString::fromLocal8Bit(qgetenv("BELVORA_FAILING_CONTROL")));
        ASSERT_TRUE(control.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!name.isEmpty()) {
            const QString path = QDir(failingFolder()).relativeFilePath(folder.file(name));
            const QString mode = GetParam() == Failure::WholeRequest ? QStringLiteral("\twhole") : QString();
            control.write((path + u'\t' + QString::number(at) + mode + u'\n').toUtf8());
        }
    }

    // Closes the window of a case, so that the next one starts afresh.
    void closeWindow()
    {
        window->hide();
        window.reset();
    }

    static QStringList namesFor(const char* stem, int count)
    {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << QStringLiteral("%1 %2").arg(QLatin1String(stem)).arg(i, 3, 10, QLatin1Char('0'));
        return out;
    }
};

// The offsets in the clients file: a record's start, the middle of one, the
// first record of a block (of the first and of the second), and a block's
// end.
TEST_P(ReadError, TheClientsBeforeTheFailingByteAreListed)
{
    constexpr qint64 block = blockOf(KlijentB);
    const Cut cuts[] = {
        { "at the start of the third record", 5, 2 * KlijentB },
        { "in the middle of the third record", 5, 2 * KlijentB + KlijentB / 2 },
        { "in the first record", 5, 100 },
        { "at the first record of the second block", int(2 * block + 3), block * KlijentB },
        { "in the first record of the second block", int(2 * block + 3), block * KlijentB + 1000 },
        { "at the last byte of the first block", int(2 * block + 3), block * KlijentB - 1 },
        { "at the last byte of the second block", int(2 * block + 3), 2 * block * KlijentB - 1 },
    };
    const QString refused = QStringLiteral("Fajl nije učitan do kraja.\r\n") + K;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.where);
        const QStringList names = namesFor("Klijent", c.records);
        std::vector<TKlijent> clients;
        for (const QString& name : names)
            clients.push_back(client(name));
        folder.writeClients(clients);
        const QByteArray before = folder.readFile(K);
        ASSERT_EQ(before.size(), c.records * KlijentB);
        failReadsOf(K, c.failAt);

        boxes.expectWarning(fileErrorMessage(readFailure, K));
        MainWindowParts w = start();
        ASSERT_TRUE(boxes.allSeen());
        const auto whole = static_cast<int>(c.failAt / KlijentB);
        EXPECT_EQ(entries(w.ListaImena), names.first(whole));

        failReadsOf({}, 0);
        // A client past the stop is never written: a new one is refused.
        QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
        QTest::keyClicks(w.EdImeIPrezime, "Nova");
        boxes.expectWarning(refused);
        QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
        EXPECT_TRUE(boxes.allSeen());
        EXPECT_EQ(folder.readFile(K), before);
        if (whole > 0) {
            // The last client read whole counts as loaded: its edit is saved
            // in its place.
            clickEntry(w.ListaImena, whole - 1);
            ASSERT_EQ(w.TekuciKlijent, whole - 1);
            QTest::keyClicks(w.EdTelefon, "9");
            QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
            EXPECT_TRUE(boxes.allSeen());
            const std::vector<TKlijent> after = folder.readClients();
            ASSERT_EQ(after.size(), std::size_t(c.records));
            EXPECT_EQ(text(after[std::size_t(whole - 1)].Telefon), QStringLiteral("9"));
        }
        closeWindow();
    }
}

// The same in a visits file, whose load runs at each show of its client.
TEST_P(ReadError, TheVisitsBeforeTheFailingByteAreListed)
{
    constexpr qint64 block = blockOf(PosetaB);
    const Cut cuts[] = {
        { "at the start of the second visit", 3, PosetaB },
        { "in the middle of the second visit", 3, PosetaB + PosetaB / 2 },
        { "in the first visit", 3, 0 },
        { "at the first visit of the second block", int(block + 4), block * PosetaB },
        { "in the first visit of the second block", int(block + 4), block * PosetaB + 7 },
        { "at the last byte of the first block", int(block + 4), block * PosetaB - 1 },
    };
    const QString refused = QStringLiteral("Fajl nije učitan do kraja.\r\n") + P1;
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.where);
        const QStringList labels = namesFor("Poseta", c.records);
        std::vector<TPoseta> visits;
        for (const QString& label : labels)
            visits.push_back(visit(label));
        folder.writeClients({ client("Ana", P1) });
        folder.writeVisits(P1, visits);
        const QByteArray before = folder.readFile(P1);
        failReadsOf(P1, c.failAt);

        boxes.expectWarning(fileErrorMessage(readFailure, P1));
        MainWindowParts w = start();
        ASSERT_TRUE(boxes.allSeen());
        const auto whole = static_cast<int>(c.failAt / PosetaB);
        EXPECT_EQ(entries(w.ListaPoseta), labels.first(whole));

        failReadsOf({}, 0);
        // A new visit would land past the stop: it is refused before the
        // editor opens.
        w.PageControl1->setActivePage(1);
        boxes.expectWarning(refused);
        const bool opened = withDialog(
            [&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); }, [](VisitEditorParts& d) { d.OtkaziB->click(); });
        EXPECT_FALSE(opened);
        EXPECT_TRUE(boxes.allSeen());
        EXPECT_EQ(folder.readFile(P1), before);
        closeWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(ByTheDisk, ReadError, ::testing::Values(Failure::ShortThenError, Failure::WholeRequest),
    [](const ::testing::TestParamInfo<Failure>& info) {
        return info.param == Failure::WholeRequest ? "WholeRequestFails" : "ShortReadThenError";
    });

} // namespace
} // namespace belvora::test

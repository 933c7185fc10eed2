// SPDX-License-Identifier: GPL-3.0-or-later
// A start that finds the journal of a save cut short and cannot finish it:
// the record the journal covers is never shown as data, the user is told,
// and the next start that can finish it shows the saved record.
#include "tests/app/app_fixture.h"
#include "tests/runtime/journal_bytes.h"

#include <cerrno>
#include <functional>
#include <string>

namespace belvora::test {
namespace {

const QString K = QStringLiteral("Klijenti.kln");
const QString P = QStringLiteral("p1.kln");
// The number the failing disk gives, the same on every system here.
constexpr int broj = 5;

template <class Record> std::string bytesOf(const Record& record)
{
    return { reinterpret_cast<const char*>(&record), sizeof record };
}

std::string asString(const QByteArray& bytes)
{
    return { bytes.constData(), static_cast<std::size_t>(bytes.size()) };
}

class JournalReplay : public AppTest {
protected:
    QStringList bazaNames() const
    {
        return QDir(folder.baza()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    void restart()
    {
        window->hide();
        window.reset();
    }
};

struct Fault {
    const char* what;
    std::function<void()> arm;
};

const Fault faults[] = {
    { "the record's write fails", [] { runtime::StepFaults::tearWrites(0, broj, 1000); } },
    { "the record's flush fails", [] { runtime::StepFaults::failFlushes(broj); } },
};

TEST_F(JournalReplay, AClientsFileWhoseJournalCannotBeFinishedIsNotShown)
{
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        // A save of client 1 as "Bojana" was cut before its record was
        // written: the file still holds "Bora" there.
        folder.writeClients({ client("Ana"), client("Bora"), client("Ceca") });
        const QByteArray before = folder.readFile(K);
        const QByteArray journal = QByteArray::fromStdString(
            belvora_test::journalOf(sizeof(TKlijent), bytesOf(client("Bojana")), asString(before)));
        folder.writeFile(K + ".jrn", journal);

        fault.arm();
        boxes.expectWarning(fileErrorMessage(broj, K));
        boxes.expectWarning(notOpenMessage);
        MainWindowParts w = start();
        boxes.verifyAllSeen();
        EXPECT_EQ(w.ListaImena->count(), 0);
        EXPECT_TRUE(w.EdImeIPrezime->text().isEmpty());
        EXPECT_EQ(folder.readClients().size(), 3u);
        EXPECT_EQ(folder.readFile(K + ".jrn"), journal);
        runtime::StepFaults::disarm();
        restart();

        // The disk works again: the save is finished before the list loads.
        MainWindowParts again = start();
        EXPECT_EQ(entries(again.ListaImena), (QStringList { "Ana", "Bojana", "Ceca" }));
        EXPECT_EQ(bazaNames(), QStringList { K });
        restart();
        QFile::remove(folder.file(K));
    }
}

TEST_F(JournalReplay, AVisitsFileWhoseJournalCannotBeFinishedIsNotShown)
{
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        folder.writeClients({ client("Ana", P) });
        folder.writeVisits(P, { visit("01.03.2021 09:00", "prva"), visit("02.03.2021 10:00", "druga") });
        const QByteArray before = folder.readFile(P);
        const QByteArray journal = QByteArray::fromStdString(
            belvora_test::journalOf(sizeof(TPoseta), bytesOf(visit("09.03.2021 12:00", "nova")), asString(before)));
        folder.writeFile(P + ".jrn", journal);

        fault.arm();
        boxes.expectWarning(fileErrorMessage(broj, P));
        MainWindowParts w = start();
        boxes.verifyAllSeen();
        EXPECT_EQ(entries(w.ListaImena), QStringList { "Ana" });
        EXPECT_EQ(w.ListaPoseta->count(), 0);
        // A record the disk could not flush may be there or not; the
        // journal stays to make it whole.
        EXPECT_EQ(folder.readFile(P).left(sizeof(TPoseta)), before.left(sizeof(TPoseta)));
        EXPECT_EQ(folder.readFile(P + ".jrn"), journal);
        runtime::StepFaults::disarm();
        restart();

        MainWindowParts again = start();
        EXPECT_EQ(entries(again.ListaPoseta), (QStringList { "01.03.2021 09:00", "09.03.2021 12:00" }));
        EXPECT_EQ(bazaNames(), (QStringList { K, P }));
        restart();
        QFile::remove(folder.file(P));
    }
}

} // namespace
} // namespace belvora::test

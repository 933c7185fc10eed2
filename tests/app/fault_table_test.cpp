// SPDX-License-Identifier: GPL-3.0-or-later
// Every file step of every operation that touches a file, made to fail one at
// a time: the messages, what the window holds afterwards and which bytes on
// disk changed. A real fault is used where one exists (a directory in the
// file's place, /dev/full, a file replaced behind the program's back); the
// step seam covers the rest. A few rows fail no step but pull the file from
// under the operation: removed or cut short after it was loaded.
#include "app/PoseteJ.h"
#include "tests/app/app_fixture.h"
#include "tests/controls/qstring_printer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace belvora::test {
namespace {

using runtime::FileStep;

// The operation under test and how it is run.
enum class Op {
    OtvoriBazu, // at start-up
    UcitajKlijente, // at start-up
    Upis, // the save of client Ana after an edit; her visits file exists
    UpisNovog, // the save of a new client, which creates its visits file
    ZatvoriBazu, // closing the window
    UcitajPosete, // clicking client Bora
    UpisiPosetu, // w.UpisiPosetu(2) after a third entry is added to Ana's list
    NovaPoseta, // "Nova", a label typed in the editor, "Snimi"
    BrisiPoslednju, // w.BrisiPosete(1)
    BrisiSve, // w.BrisiPosete(2)
};

enum class Real {
    None,
    Directory, // a directory in the file's place
    FullDisk, // placed after the start: record writes fail with ENOSPC, truncation with EINVAL (the seam)
    Link, // a symbolic link to /dev/full in the file's place: a name that cannot be used
    // No step fails, but the file is not what the list was loaded from:
    Removed, // the file is gone
    Short, // the file holds one and a half records
};

struct Expected {
    QStringList clients;
    QList<int> clientsSelected;
    QStringList visits;
    QList<int> visitsSelected;
    QString visitText;
    // The current client's modified flag; -1 with an empty client list.
    int izmenjen;
    bool saveEnabled;
};

struct FaultRow {
    const char* name;
    Op op;
    // A real fault, when one exists for the step.
    Real real;
    const char* target;
    // Placed after the start, behind the program's back.
    bool behind;
    // Otherwise the seam: the nth step of that kind fails with that number.
    bool seam;
    FileStep step;
    int nth;
    int number;
    QStringList messages;
    Expected state;
    // The current client's visits-file name in memory; nullptr: not checked.
    const char* fajlPoseta;
    // The only entries of the test folder whose bytes may differ afterwards,
    // with their sizes.
    std::map<QString, qint64> changed;
};

void PrintTo(const FaultRow& row, std::ostream* out)
{
    *out << row.name;
}

const QString K = QStringLiteral("Klijenti.kln");
const QString P1 = QStringLiteral("p1.kln");
const QString P2 = QStringLiteral("p2.kln");
const QString P3 = QStringLiteral("p3.kln");

// Ana owns p1.kln, Bora p2.kln, two visits each.
const QStringList AnaBora = { "Ana", "Bora" };
const QStringList AnaVisits = { "01.03.2021 09:00", "02.03.2021 10:00" };
const QStringList BoraVisits = { "05.04.2021 08:30", "06.04.2021 12:00" };
const QString TrecaLabel = QStringLiteral("03.03.2021 11:00");
const QStringList AnaVisits3 = AnaVisits + QStringList { TrecaLabel };
constexpr qint64 KlijentB = sizeof(TKlijent);
constexpr qint64 PosetaB = sizeof(TPoseta);

// What the window holds when nothing could be loaded.
const Expected Empty = { {}, {}, {}, {}, "", -1, false };
// Ana after an edit that could not be saved: her entry was left unselected
// by the edit.
const Expected AnaUnsaved = { AnaBora, {}, AnaVisits, {}, "", 1, true };
const Expected NovaSaved = { AnaBora + QStringList { "Nova" }, {}, {}, {}, "", 0, false };
const Expected NovaUnsaved = { AnaBora + QStringList { "Nova" }, {}, {}, {}, "", 1, true };
const Expected BoraShown = { AnaBora, { 1 }, {}, {}, "", 0, false };
const Expected AnaWith3 = { AnaBora, { 0 }, AnaVisits3, {}, "", 0, false };
// After a delete that cut nothing: the lower of the two selected visits is
// deselected and the visit text cleared.
const Expected AnaUncut = { AnaBora, { 0 }, AnaVisits, { 1 }, "", 0, false };

std::vector<FaultRow> faultRows()
{
    const auto e = fileErrorMessage;
    std::vector<FaultRow> rows = {
        // ------------------------------------------------ OtvoriBazu
        { "OtvoriBazu_Bind_Seam", Op::OtvoriBazu, Real::None, "", false, true, FileStep::Bind, 1, 5,
            { e(103, K), notOpenMessage }, Empty, nullptr, {} },
        { "OtvoriBazu_Open_Directory", Op::OtvoriBazu, Real::Directory, "Klijenti.kln", false, false, {}, 0, 0,
            { e(103, K), notOpenMessage }, Empty, nullptr, {} },
        { "OtvoriBazu_Position_Seam", Op::OtvoriBazu, Real::None, "", false, true, FileStep::Position, 1, 6,
            { e(6, K), notOpenMessage }, Empty, nullptr, {} },

        // ------------------------------------------------ UcitajKlijente
        // The failed positioning surfaces at the first read's checkpoint.
        { "UcitajKlijente_Position_Seam", Op::UcitajKlijente, Real::None, "", false, true, FileStep::Position, 2, 6,
            { e(6, K) }, Empty, nullptr, {} },
        // The client read before the failure stays and is shown.
        { "UcitajKlijente_Read_Seam", Op::UcitajKlijente, Real::None, "", false, true, FileStep::Read, 2, 100,
            { e(100, K) }, { { "Ana" }, { 0 }, AnaVisits, {}, "", 0, false }, "p1.kln", {} },

        // ------------------------------------------------ the save
        { "Upis_Position_Seam", Op::Upis, Real::None, "", false, true, FileStep::Position, 1, 6, { e(6, K) },
            AnaUnsaved, "p1.kln", {} },
        { "Upis_Write_Seam", Op::Upis, Real::None, "", false, true, FileStep::Write, 1, 101, { e(101, K) }, AnaUnsaved,
            "p1.kln", {} },
        // The creation's checkpoint takes the positioning's number; the write
        // still fails with it and writes nothing.
        { "UpisNovog_Position_Seam", Op::UpisNovog, Real::None, "", false, true, FileStep::Position, 1, 6,
            { e(6, P3), e(6, K) }, NovaUnsaved, "", { { P3, 0 } } },
        // The visits file cannot be made: the client is saved without one.
        { "UpisNovog_Bind_Seam", Op::UpisNovog, Real::None, "", false, true, FileStep::Bind, 1, 5, { e(103, P3) },
            NovaSaved, "", { { K, 3 * KlijentB } } },
        { "UpisNovog_Open_Directory", Op::UpisNovog, Real::Directory, "p3.kln", false, false, {}, 0, 0, { e(103, P3) },
            NovaSaved, "", { { K, 3 * KlijentB } } },
        // Made, but its close failed: the file stays, the client does not own it.
        { "UpisNovog_Close_Seam", Op::UpisNovog, Real::None, "", false, true, FileStep::Close, 1, 5, { e(5, P3) },
            NovaSaved, "", { { K, 3 * KlijentB }, { P3, 0 } } },
        { "UpisNovog_Write_FullDiskBehind", Op::UpisNovog, Real::FullDisk, "Klijenti.kln", true, false, {}, 0, 0,
            { e(ENOSPC, K) }, NovaUnsaved, "p3.kln", { { P3, 0 } } },
        // A link in the clients file's place is not opened, as a directory there is not.
        { "OtvoriBazu_Open_Link", Op::OtvoriBazu, Real::Link, "Klijenti.kln", false, false, {}, 0, 0,
            { e(103, K), notOpenMessage }, Empty, nullptr, {} },

        // ------------------------------------------------ ZatvoriBazu
        { "ZatvoriBazu_Close_Seam", Op::ZatvoriBazu, Real::None, "", false, true, FileStep::Close, 1, 5, { e(5, K) },
            Empty, nullptr, {} },

        // ------------------------------------------------ UcitajPosete
        { "UcitajPosete_Bind_Seam", Op::UcitajPosete, Real::None, "", false, true, FileStep::Bind, 1, 5, { e(103, P2) },
            BoraShown, "p2.kln", {} },
        { "UcitajPosete_Open_Directory", Op::UcitajPosete, Real::Directory, "p2.kln", false, false, {}, 0, 0,
            { e(103, P2) }, BoraShown, "p2.kln", {} },
        { "UcitajPosete_Position_Seam", Op::UcitajPosete, Real::None, "", false, true, FileStep::Position, 1, 6,
            { e(6, P2) }, BoraShown, "p2.kln", {} },
        { "UcitajPosete_Read_Seam", Op::UcitajPosete, Real::None, "", false, true, FileStep::Read, 2, 100,
            { e(100, P2) }, { AnaBora, { 1 }, { BoraVisits[0] }, {}, "", 0, false }, "p2.kln", {} },
        { "UcitajPosete_Close_Seam", Op::UcitajPosete, Real::None, "", false, true, FileStep::Close, 1, 5, { e(5, P2) },
            { AnaBora, { 1 }, BoraVisits, {}, "", 0, false }, "p2.kln", {} },

        // ------------------------------------------------ UpisiPosetu
        // A failed write leaves the visit in the list.
        { "UpisiPosetu_Bind_Seam", Op::UpisiPosetu, Real::None, "", false, true, FileStep::Bind, 1, 5, { e(103, P1) },
            AnaWith3, "p1.kln", {} },
        { "UpisiPosetu_Open_DirectoryBehind", Op::UpisiPosetu, Real::Directory, "p1.kln", true, false, {}, 0, 0,
            { e(103, P1) }, AnaWith3, "p1.kln", {} },
        { "UpisiPosetu_PositionToStart_Seam", Op::UpisiPosetu, Real::None, "", false, true, FileStep::Position, 1, 6,
            { e(6, P1) }, AnaWith3, "p1.kln", {} },
        { "UpisiPosetu_PositionToIndex_Seam", Op::UpisiPosetu, Real::None, "", false, true, FileStep::Position, 2, 6,
            { e(6, P1) }, AnaWith3, "p1.kln", {} },
        { "UpisiPosetu_Write_FullDiskBehind", Op::UpisiPosetu, Real::FullDisk, "p1.kln", true, false, {}, 0, 0,
            { e(ENOSPC, P1) }, AnaWith3, "p1.kln", {} },
        // Written, then the close failed.
        { "UpisiPosetu_Close_Seam", Op::UpisiPosetu, Real::None, "", false, true, FileStep::Close, 1, 5, { e(5, P1) },
            AnaWith3, "p1.kln", { { P1, 3 * PosetaB } } },
        // A file gone or cut behind the program's back is opened or re-created
        // and written at the visit's index; the gap reads as zero records.
        { "UpisiPosetu_FileRemovedBehind", Op::UpisiPosetu, Real::Removed, "p1.kln", true, false, {}, 0, 0, {},
            AnaWith3, "p1.kln", { { P1, 3 * PosetaB } } },
        { "UpisiPosetu_ShortFileBehind", Op::UpisiPosetu, Real::Short, "p1.kln", true, false, {}, 0, 0, {}, AnaWith3,
            "p1.kln", { { P1, 3 * PosetaB } } },
        // The same write through the editor: the new visit stays, selected
        // and shown.
        { "NovaPoseta_Write_FullDiskBehind", Op::NovaPoseta, Real::FullDisk, "p1.kln", true, false, {}, 0, 0,
            { e(ENOSPC, P1) }, { AnaBora, { 0 }, AnaVisits + QStringList { "nova" }, { 2 }, "opis", 0, false },
            "p1.kln", {} },

        // ------------------------------------------------ BrisiPosete(1)
        // A failed open is reported twice, the second time by the close.
        { "BrisiPoslednju_Bind_Seam", Op::BrisiPoslednju, Real::None, "", false, true, FileStep::Bind, 1, 5,
            { e(103, P1), e(103, P1) }, AnaUncut, "p1.kln", {} },
        { "BrisiPoslednju_Open_DirectoryBehind", Op::BrisiPoslednju, Real::Directory, "p1.kln", true, false, {}, 0, 0,
            { e(103, P1), e(103, P1) }, AnaUncut, "p1.kln", {} },
        { "BrisiPoslednju_Position_Seam", Op::BrisiPoslednju, Real::None, "", false, true, FileStep::Position, 1, 6,
            { e(6, P1) }, AnaUncut, "p1.kln", {} },
        { "BrisiPoslednju_Truncate_FullDiskBehind", Op::BrisiPoslednju, Real::FullDisk, "p1.kln", true, false, {}, 0, 0,
            { e(EINVAL, P1) }, AnaUncut, "p1.kln", {} },
        // Cut, then the close failed.
        { "BrisiPoslednju_Close_Seam", Op::BrisiPoslednju, Real::None, "", false, true, FileStep::Close, 1, 5,
            { e(5, P1) }, { AnaBora, { 0 }, { AnaVisits[0] }, {}, "", 0, false }, "p1.kln", { { P1, PosetaB } } },

        // A file gone behind the program's back is re-created and lengthened
        // to the cut with a zero record.
        { "BrisiPoslednju_FileRemovedBehind", Op::BrisiPoslednju, Real::Removed, "p1.kln", true, false, {}, 0, 0, {},
            { AnaBora, { 0 }, { AnaVisits[0] }, {}, "", 0, false }, "p1.kln", { { P1, PosetaB } } },

        // ------------------------------------------------ BrisiPosete(2)
        { "BrisiSve_Bind_Seam", Op::BrisiSve, Real::None, "", false, true, FileStep::Bind, 1, 5,
            { e(103, P1), e(103, P1) }, AnaUncut, "p1.kln", {} },
        { "BrisiSve_Open_DirectoryBehind", Op::BrisiSve, Real::Directory, "p1.kln", true, false, {}, 0, 0,
            { e(103, P1), e(103, P1) }, AnaUncut, "p1.kln", {} },
        { "BrisiSve_Position_Seam", Op::BrisiSve, Real::None, "", false, true, FileStep::Position, 1, 6, { e(6, P1) },
            AnaUncut, "p1.kln", {} },
        { "BrisiSve_Truncate_FullDiskBehind", Op::BrisiSve, Real::FullDisk, "p1.kln", true, false, {}, 0, 0,
            { e(EINVAL, P1) }, AnaUncut, "p1.kln", {} },
        { "BrisiSve_ShortFileBehind", Op::BrisiSve, Real::Short, "p1.kln", true, false, {}, 0, 0, {},
            { AnaBora, { 0 }, {}, {}, "", 0, false }, "p1.kln", { { P1, 0 } } },
        { "BrisiSve_Close_Seam", Op::BrisiSve, Real::None, "", false, true, FileStep::Close, 1, 5, { e(5, P1) },
            { AnaBora, { 0 }, {}, {}, "", 0, false }, "p1.kln", { { P1, 0 } } },
    };
#ifndef __linux__
    // No symbolic links here.
    std::erase_if(rows, [](const FaultRow& row) { return row.real == Real::Link; });
#endif
    return rows;
}

std::set<QString> changedNames(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after)
{
    std::set<QString> out;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end() || it->second != bytes)
            out.insert(name);
    }
    for (const auto& [name, bytes] : after) {
        if (!before.contains(name))
            out.insert(name);
    }
    return out;
}

class FaultTable : public AppTest, public ::testing::WithParamInterface<FaultRow> {
protected:
    void placeRealFault(const FaultRow& row) const
    {
        const QString path = folder.file(QString::fromLatin1(row.target));
        if (row.real == Real::Short) {
            QFile f(path);
            ASSERT_TRUE(f.resize(PosetaB + PosetaB / 2));
            return;
        }
        if (row.real == Real::FullDisk) {
            // Every record write stores nothing and fails, every cut fails,
            // with the numbers a full device gives.
            runtime::StepFaults::tearWrites(0, ENOSPC, 1000);
            runtime::StepFaults::arm(FileStep::Truncate, 1, EINVAL);
            return;
        }
        QFile::remove(path);
        if (row.real == Real::Directory) {
            ASSERT_TRUE(QDir().mkdir(path));
        } else if (row.real == Real::Link) {
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path));
        }
    }

    // Ana with two visits in p1.kln, Bora with two in p2.kln; a file that
    // the row replaces by a real fault before the start is left out.
    void writeData(const FaultRow& row) const
    {
        const QString skip = row.real != Real::None && !row.behind ? QString::fromLatin1(row.target) : QString();
        folder.makeBaza();
        if (skip != K)
            folder.writeClients({ client("Ana", P1, "011 1"), client("Bora", P2, "022 2") });
        if (skip != P1)
            folder.writeVisits(P1, { visit(AnaVisits[0], "prva"), visit(AnaVisits[1], "druga") });
        if (skip != P2)
            folder.writeVisits(P2, { visit(BoraVisits[0], "treća"), visit(BoraVisits[1], "četvrta") });
        if (!skip.isEmpty())
            placeRealFault(row);
    }
};

TEST_P(FaultTable, FaultIsReportedAndTouchesNothingElse)
{
    const FaultRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeData(row));
    const bool atStart = row.op == Op::OtvoriBazu || row.op == Op::UcitajKlijente;

    std::map<QString, QByteArray> before;
    if (atStart) {
        before = folderSnapshot(folder.path());
        if (row.seam)
            runtime::StepFaults::arm(row.step, row.nth, row.number);
        for (const QString& m : row.messages)
            boxes.expectWarning(m);
        start();
    } else {
        MainWindowParts w = start();
        ASSERT_TRUE(boxes.allSeen());
        ASSERT_EQ(entries(w.ListaImena),
            (row.real == Real::Link && QString::fromLatin1(row.target) == K) ? QStringList {} : AnaBora);
        // What each operation needs before it runs.
        switch (row.op) {
        case Op::Upis:
            QTest::keyClicks(w.EdTelefon, "9");
            break;
        case Op::UpisNovog:
            QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
            QTest::keyClicks(w.EdImeIPrezime, "Nova");
            break;
        case Op::UpisiPosetu:
            w.ListaPoseta->addEntry(TrecaLabel, visit(TrecaLabel, "treća"));
            break;
        case Op::NovaPoseta:
            w.PageControl1->setActivePage(1);
            break;
        case Op::BrisiPoslednju:
        case Op::BrisiSve:
            w.ListaPoseta->setEntrySelected(0, true);
            w.ListaPoseta->setEntrySelected(1, true);
            ASSERT_TRUE(w.PrikaziPosetu(0));
            break;
        default:
            break;
        }
        if (row.real != Real::None && row.behind) {
            ASSERT_NO_FATAL_FAILURE(placeRealFault(row));
        }
        before = folderSnapshot(folder.path());
        if (row.seam)
            runtime::StepFaults::arm(row.step, row.nth, row.number);
        for (const QString& m : row.messages)
            boxes.expectWarning(m);

        switch (row.op) {
        case Op::Upis:
        case Op::UpisNovog:
            QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
            break;
        case Op::ZatvoriBazu:
            EXPECT_TRUE(w.window.close());
            EXPECT_FALSE(w.window.isVisible());
            break;
        case Op::UcitajPosete:
            clickEntry(w.ListaImena, 1);
            EXPECT_EQ(w.TekuciKlijent, 1);
            break;
        case Op::UpisiPosetu:
            w.UpisiPosetu(2);
            break;
        case Op::NovaPoseta:
            EXPECT_TRUE(withDialog([&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); },
                [](VisitEditorParts& d) {
                    QTest::keyClicks(d.EdVremePosete, "nova");
                    d.TekstPosete->setText("opis");
                    QTest::mouseClick(d.SnimiB, Qt::LeftButton);
                }));
            break;
        case Op::BrisiPoslednju:
            w.BrisiPosete(1);
            break;
        case Op::BrisiSve:
            w.BrisiPosete(2);
            break;
        default:
            break;
        }
    }
    runtime::StepFaults::disarm();
    MainWindowParts w = parts();

    // The messages, all of them and in order.
    EXPECT_TRUE(boxes.allSeen());
    // Every failure was taken by a checkpoint; none waits to be misreported.
    EXPECT_EQ(runtime::IoStatus::peek(), 0);

    if (atStart) {
        EXPECT_EQ(w.BazaOtvorena, row.op != Op::OtvoriBazu);
        // The inputs stay read-only until a client is shown.
        EXPECT_EQ(w.EdImeIPrezime->isReadOnly(), w.ListaImena->count() == 0);
    }
    const Expected& x = row.state;
    EXPECT_EQ(entries(w.ListaImena), x.clients);
    EXPECT_EQ(selected(w.ListaImena), x.clientsSelected);
    EXPECT_EQ(entries(w.ListaPoseta), x.visits);
    EXPECT_EQ(selected(w.ListaPoseta), x.visitsSelected);
    EXPECT_EQ(w.NapomenaPosete->text(), x.visitText);
    EXPECT_EQ(w.UpisPromena->isEnabled(), x.saveEnabled);
    if (x.izmenjen < 0) {
        EXPECT_EQ(w.ListaImena->count(), 0);
    } else {
        ASSERT_LT(w.TekuciKlijent, w.ListaImena->count());
        const TKlijent& current = w.ListaImena->record<TKlijent>(w.TekuciKlijent);
        EXPECT_EQ(current.Izmenjen, x.izmenjen);
        EXPECT_EQ(w.EdImeIPrezime->text(), w.ListaImena->entryText(w.TekuciKlijent));
        if (row.fajlPoseta != nullptr) {
            EXPECT_EQ(text(current.FajlPoseta), QString::fromLatin1(row.fajlPoseta));
        }
    }

    // Only the files the operation may touch changed, as far as expected.
    const std::map<QString, QByteArray> after = folderSnapshot(folder.path());
    std::set<QString> expectedChanged;
    for (const auto& [name, size] : row.changed) {
        expectedChanged.insert(QStringLiteral("baza/") + name);
        EXPECT_EQ(folder.fileSize(name), size) << name.toStdString();
    }
    EXPECT_EQ(changedNames(before, after), expectedChanged);

    // A visit that was written lands at its index; a re-created file holds
    // zero records before it.
    if (row.op == Op::UpisiPosetu && row.changed.contains(P1)) {
        const std::vector<TPoseta> stored = folder.readVisits(P1);
        ASSERT_EQ(stored.size(), 3U);
        EXPECT_EQ(text(stored[2].Vreme), TrecaLabel);
        EXPECT_EQ(text(stored[2].Tekst), "treća");
        if (row.real == Real::Removed) {
            const TPoseta zero = NultaPoseta();
            EXPECT_EQ(std::memcmp(&stored[0], &zero, sizeof zero), 0);
            EXPECT_EQ(std::memcmp(&stored[1], &zero, sizeof zero), 0);
        }
    }

    // A save that wrote: the record at the client's index is the client, with
    // the visits-file name it got and no modified flag.
    if (row.changed.contains(K)) {
        const std::vector<TKlijent> stored = folder.readClients();
        ASSERT_LT(static_cast<std::size_t>(w.TekuciKlijent), stored.size());
        const TKlijent& s = stored[static_cast<std::size_t>(w.TekuciKlijent)];
        const TKlijent& m = w.ListaImena->record<TKlijent>(w.TekuciKlijent);
        EXPECT_EQ(text(s.ImeIPrezime), text(m.ImeIPrezime));
        EXPECT_EQ(text(s.FajlPoseta), QString::fromLatin1(row.fajlPoseta));
        EXPECT_EQ(s.Izmenjen, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, FaultTable, ::testing::ValuesIn(faultRows()),
    [](const ::testing::TestParamInfo<FaultRow>& info) { return std::string(info.param.name); });

// A failure that no checkpoint of its own operation takes waits in the one
// status for the next checkpoint, whatever file that is for: the load of an
// empty clients file takes none, so the creation of the next visits file
// reports it.
TEST_F(FaultTable, AFailureNoCheckpointTookIsReportedByTheNextOne)
{
    folder.writeClients({});
    runtime::StepFaults::arm(FileStep::Position, 2, 6);
    MainWindowParts w = start();
    runtime::StepFaults::disarm();
    EXPECT_EQ(w.ListaImena->count(), 0);
    EXPECT_EQ(runtime::IoStatus::peek(), 6);

    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(w.EdImeIPrezime, "Nova");
    boxes.expectWarning(fileErrorMessage(6, P1));
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);

    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(runtime::IoStatus::peek(), 0);
    // The client is saved without a visits file; the one made stays behind.
    const std::vector<TKlijent> stored = folder.readClients();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(text(stored[0].ImeIPrezime), "Nova");
    EXPECT_EQ(text(stored[0].FajlPoseta), "");
    EXPECT_EQ(text(w.ListaImena->record<TKlijent>(0).FajlPoseta), "");
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 0);
    EXPECT_EQ(folder.fileSize(P1), 0);
}

// ---------------------------------------------------------------- a load that stopped early

// A load of the clients file or of a visits file that stopped part-way, at a
// read error or for lack of memory, followed by each action that writes.
// The list's indices past the stop name records that were never loaded: none
// of them may be written, cut or orphaned, and the refused action says why.
enum class Stopped { Clients, Visits };
enum class StopAt { ReadError, OutOfMemory };
enum class Action { NewClient, EditClient, NewVisit, EditVisit, DeleteNewest, DeleteAll };

struct StoppedRow {
    Stopped file;
    StopAt stop;
    Action action;
};

void PrintTo(const StoppedRow& row, std::ostream* out)
{
    *out << static_cast<int>(row.file) << static_cast<int>(row.stop) << static_cast<int>(row.action);
}

std::string stoppedRowName(const ::testing::TestParamInfo<StoppedRow>& info)
{
    static const char* const files[] = { "Clients", "Visits" };
    static const char* const stops[] = { "ReadError", "OutOfMemory" };
    static const char* const actions[] = { "NewClient", "EditClient", "NewVisit", "EditVisit", "DeleteNewest",
        "DeleteAll" };
    const StoppedRow& r = info.param;
    return std::string(files[static_cast<int>(r.file)]) + stops[static_cast<int>(r.stop)]
        + actions[static_cast<int>(r.action)];
}

std::vector<StoppedRow> stoppedRows()
{
    std::vector<StoppedRow> rows;
    for (const Stopped file : { Stopped::Clients, Stopped::Visits })
        for (const StopAt stop : { StopAt::ReadError, StopAt::OutOfMemory })
            for (const Action action : { Action::NewClient, Action::EditClient, Action::NewVisit, Action::EditVisit,
                     Action::DeleteNewest, Action::DeleteAll })
                rows.push_back({ file, stop, action });
    return rows;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool underAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool underAddressSanitizer = true;
#else
constexpr bool underAddressSanitizer = false;
#endif
#else
constexpr bool underAddressSanitizer = false;
#endif

#ifdef __linux__
// The address space of this process limited to what it uses now and a
// little more, for as long as the object lives: a load of a file longer
// than that stops for lack of memory, as it would on a machine without the
// memory.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t headroom)
    {
        ::getrlimit(RLIMIT_AS, &saved_);
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        rlimit limit = saved_;
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
        set_ = pages > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { lift(); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    [[nodiscard]] bool set() const { return set_; }
    void lift()
    {
        if (set_)
            ::setrlimit(RLIMIT_AS, &saved_);
        set_ = false;
    }

private:
    rlimit saved_ {};
    bool set_ = false;
};
#endif

// The bytes of a file from `offset` on, as the extents that hold data
// (holes of a sparse file left out) and the file's length, so that a long
// sparse file is compared without reading its holes.
struct Tail {
    qint64 size = -1;
    std::vector<std::pair<qint64, QByteArray>> extents;
    bool operator==(const Tail&) const = default;
};

Tail tailOf(const QString& path, qint64 offset)
{
    Tail tail;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return tail;
    tail.size = f.size();
#ifdef __linux__
    const int fd = f.handle();
    for (off_t at = offset; at < tail.size;) {
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0)
            break;
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        f.seek(data);
        tail.extents.emplace_back(data, f.read(hole - data));
        at = hole;
    }
#else
    f.seek(offset);
    tail.extents.emplace_back(offset, f.readAll());
#endif
    return tail;
}

class StoppedLoad : public AppTest, public ::testing::WithParamInterface<StoppedRow> {
protected:
    // Records of the file whose load stops: beyond the memory for a stop for
    // lack of memory, a sparse run of zero records ending in a marker.
    static constexpr std::int64_t longFile = 200'000;

    void writeData(const StoppedRow& row) const
    {
        const bool clientsStop = row.file == Stopped::Clients;
        std::vector<TKlijent> clients = { client("Ana", P1, "011 1"), client("Bora", P2, "022 2") };
        if (clientsStop && row.stop == StopAt::ReadError)
            clients.push_back(client("Ceca", P3, "033 3"));
        folder.writeClients(clients);
        folder.writeVisits(P1, { visit(AnaVisits[0], "prva"), visit(AnaVisits[1], "druga") });
        std::vector<TPoseta> bora = { visit(BoraVisits[0], "treća"), visit(BoraVisits[1], "četvrta") };
        if (!clientsStop && row.stop == StopAt::ReadError)
            bora.push_back(visit("07.04.2021 13:00", "peta"));
        folder.writeVisits(P2, bora);
        if (!clientsStop)
            folder.writeVisits(P3, {});
        if (clientsStop)
            folder.writeVisits(P3, { visit("08.04.2021 14:00", "Cecina") });
        if (row.stop == StopAt::OutOfMemory)
            lengthen(clientsStop ? K : P2, clientsStop ? KlijentB : PosetaB);
    }

    // Makes the file longFile records long, sparse, with a marker as its
    // last record.
    void lengthen(const QString& name, qint64 recordSize) const
    {
        QFile f(folder.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(longFile * recordSize));
        ASSERT_TRUE(f.seek((longFile - 1) * recordSize));
        QByteArray marker(recordSize, '\0');
        const QString text = QStringLiteral("Zora");
        std::memcpy(marker.data(), text.utf16(), static_cast<std::size_t>(text.size()) * 2);
        ASSERT_EQ(f.write(marker), recordSize);
    }

    // Record `index` of a data file, read alone.
    template <class Record> Record recordAt(const QString& name, qint64 index) const
    {
        Record record = {};
        QFile f(folder.file(name));
        if (f.open(QIODevice::ReadOnly) && f.seek(index * qint64 { sizeof(Record) }))
            f.read(reinterpret_cast<char*>(&record), sizeof record);
        return record;
    }
};

TEST_P(StoppedLoad, NoRecordPastTheStopIsWrittenCutOrOrphaned)
{
    const StoppedRow& row = GetParam();
    const bool clientsStop = row.file == Stopped::Clients;
    const bool outOfMemory = row.stop == StopAt::OutOfMemory;
#ifdef __linux__
    if (outOfMemory && underAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    if (outOfMemory)
        GTEST_SKIP() << "the address space is limited with setrlimit, which this system does not have";
#endif
    ASSERT_NO_FATAL_FAILURE(writeData(row));
    const QString name = clientsStop ? K : P2;
    const qint64 recordSize = clientsStop ? KlijentB : PosetaB;
    const int number = outOfMemory ? runtime::IoStatus::outOfMemory() : 100;
    const auto stopTheLoad = [&](const std::function<void()>& load) {
        boxes.expectWarning(fileErrorMessage(number, name));
        if (!outOfMemory) {
            runtime::StepFaults::arm(FileStep::Read, 2, 100);
            load();
            runtime::StepFaults::disarm();
            return;
        }
#ifdef __linux__
        // Room for the load's reserve and a few thousand records.
        AddressSpaceLimit limit(rlim_t { 96 } << 20);
        ASSERT_TRUE(limit.set());
        load();
#endif
    };

    if (clientsStop) {
        // Only the load runs under the limit, not the first paint: Qt's
        // raster engine hands large fills to a thread pool and waits for
        // them, and a pool thread that cannot be started never answers.
        ASSERT_NO_FATAL_FAILURE(stopTheLoad([&] {
            window = std::make_unique<TBelvoraF>(folder.exeFolder(), boxes);
            window->show();
        }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    MainWindowParts w = clientsStop ? parts() : start();
    if (!clientsStop) {
        ASSERT_NO_FATAL_FAILURE(stopTheLoad([&] { clickEntry(w.ListaImena, 1); }));
    }
    ASSERT_TRUE(boxes.allSeen());
    const controls::ListBox* stoppedList = clientsStop ? w.ListaImena : w.ListaPoseta;
    const qint64 stop = stoppedList->count();
    ASSERT_GT(stop, 0);
    ASSERT_LT(stop * recordSize, folder.fileSize(name));
    ASSERT_EQ(w.TekuciKlijent, clientsStop ? 0 : 1);

    const Tail before = tailOf(folder.file(name), stop * recordSize);
    const QStringList filesBefore = QDir(folder.baza()).entryList(QDir::Files);
    const QString refused = QStringLiteral("Fajl nije učitan do kraja.\r\n") + name;
    // Whether the action writes into the file whose load stopped.
    bool refusedHere = false;
    switch (row.action) {
    case Action::NewClient:
        QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
        QTest::keyClicks(w.EdImeIPrezime, "Nova");
        refusedHere = clientsStop;
        if (refusedHere)
            boxes.expectWarning(refused);
        QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
        // A refused save stays to be made: the client is still modified.
        EXPECT_EQ(w.UpisPromena->isEnabled(), refusedHere);
        EXPECT_EQ(w.ListaImena->record<TKlijent>(w.TekuciKlijent).Izmenjen, refusedHere ? 1 : 0);
        break;
    case Action::EditClient:
        QTest::keyClicks(w.EdTelefon, "9");
        QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
        // A client that was loaded is saved in place.
        EXPECT_FALSE(w.UpisPromena->isEnabled());
        EXPECT_EQ(text(recordAt<TKlijent>(K, w.TekuciKlijent).Telefon), w.EdTelefon->text());
        break;
    case Action::NewVisit: {
        w.PageControl1->setActivePage(1);
        refusedHere = !clientsStop;
        if (refusedHere)
            boxes.expectWarning(refused);
        const int visits = w.ListaPoseta->count();
        const bool opened = withDialog([&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); },
            [](VisitEditorParts& d) {
                QTest::keyClicks(d.EdVremePosete, "nova");
                QTest::mouseClick(d.SnimiB, Qt::LeftButton);
            });
        // A refused visit is refused before the editor opens.
        EXPECT_EQ(opened, !refusedHere);
        EXPECT_EQ(w.ListaPoseta->count(), visits + (refusedHere ? 0 : 1));
        break;
    }
    case Action::EditVisit: {
        // A visit that was loaded is edited in place.
        w.PageControl1->setActivePage(1);
        clickEntry(w.ListaPoseta, 0);
        EXPECT_TRUE(withDialog([&] { QTest::mouseClick(w.IzmeneB, Qt::LeftButton); },
            [](VisitEditorParts& d) {
                d.TekstPosete->setText("izmenjena");
                QTest::mouseClick(d.SnimiB, Qt::LeftButton);
            }));
        EXPECT_EQ(text(recordAt<TPoseta>(clientsStop ? P1 : P2, 0).Tekst), "izmenjena");
        break;
    }
    case Action::DeleteNewest:
    case Action::DeleteAll: {
        w.PageControl1->setActivePage(1);
        refusedHere = !clientsStop;
        const int visits = w.ListaPoseta->count();
        if (refusedHere) {
            // Refused before any question.
            boxes.expectWarning(refused);
        } else if (row.action == Action::DeleteNewest) {
            boxes.expectConfirm(QStringLiteral("Brisanje poslednje posete?"), Answer::Yes);
        } else {
            boxes.expectConfirm(QStringLiteral("Brisanje poslednje posete?"), Answer::No);
            boxes.expectConfirm(QStringLiteral("Brisanje svih poseta?"), Answer::Yes);
        }
        QTest::mouseClick(w.BrisanjeB, Qt::LeftButton);
        const int left = refusedHere ? visits : row.action == Action::DeleteNewest ? visits - 1 : 0;
        EXPECT_EQ(w.ListaPoseta->count(), left);
        if (clientsStop) {
            EXPECT_EQ(folder.fileSize(P1), left * PosetaB);
        }
        break;
    }
    }
    EXPECT_TRUE(boxes.allSeen());

    // Every record from the stop on is as it was, and no visits file was
    // made for a client that was refused.
    EXPECT_TRUE(tailOf(folder.file(name), stop * recordSize) == before);
    if (refusedHere) {
        EXPECT_EQ(QDir(folder.baza()).entryList(QDir::Files), filesBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(, StoppedLoad, ::testing::ValuesIn(stoppedRows()), stoppedRowName);

// The visit list is rebuilt from its file on each show of the client: a
// later load that reads the whole file makes the list match it again, and
// lifts the guard. A load that stops again puts it back.
TEST_F(StoppedLoad, AWholeLoadOfTheVisitsFileLiftsItsGuard)
{
    ASSERT_NO_FATAL_FAILURE(writeData({ Stopped::Visits, StopAt::ReadError, Action::NewVisit }));
    MainWindowParts w = start();
    const QString refused = QStringLiteral("Fajl nije učitan do kraja.\r\n") + P2;
    const auto showBora = [&](bool stop) {
        clickEntry(w.ListaImena, 0);
        if (stop) {
            boxes.expectWarning(fileErrorMessage(100, P2));
            runtime::StepFaults::arm(FileStep::Read, 2, 100);
        }
        clickEntry(w.ListaImena, 1);
        runtime::StepFaults::disarm();
        ASSERT_TRUE(boxes.allSeen());
    };
    w.PageControl1->setActivePage(1);
    const QByteArray three = folder.readFile(P2);

    ASSERT_NO_FATAL_FAILURE(showBora(true));
    boxes.expectWarning(refused);
    QTest::mouseClick(w.BrisanjeB, Qt::LeftButton);
    EXPECT_TRUE(boxes.allSeen());

    ASSERT_NO_FATAL_FAILURE(showBora(false));
    EXPECT_EQ(w.ListaPoseta->count(), 3);
    boxes.expectConfirm(QStringLiteral("Brisanje poslednje posete?"), Answer::Yes);
    QTest::mouseClick(w.BrisanjeB, Qt::LeftButton);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(folder.fileSize(P2), 2 * PosetaB);

    ASSERT_NO_FATAL_FAILURE(showBora(true));
    boxes.expectWarning(refused);
    QTest::mouseClick(w.BrisanjeB, Qt::LeftButton);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(folder.readFile(P2), three.left(2 * PosetaB));
}

// The clients file is loaded once: its guard holds for the rest of the run,
// whichever client is shown and however often the save is tried.
TEST_F(StoppedLoad, TheClientsGuardHoldsForTheRun)
{
    ASSERT_NO_FATAL_FAILURE(writeData({ Stopped::Clients, StopAt::ReadError, Action::NewClient }));
    boxes.expectWarning(fileErrorMessage(100, K));
    runtime::StepFaults::arm(FileStep::Read, 2, 100);
    MainWindowParts w = start();
    runtime::StepFaults::disarm();
    const QByteArray before = folder.readFile(K);
    const QString refused = QStringLiteral("Fajl nije učitan do kraja.\r\n") + K;

    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(w.EdImeIPrezime, "Nova");
    for (int i = 0; i < 2; ++i) {
        boxes.expectWarning(refused);
        QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
        EXPECT_TRUE(boxes.allSeen());
        clickEntry(w.ListaImena, 0);
        clickEntry(w.ListaImena, w.ListaImena->count() - 1);
    }
    EXPECT_EQ(folder.readFile(K), before);
    EXPECT_EQ(QDir(folder.baza()).entryList(QDir::Files), (QStringList { K, P1, P2, P3 }));
}

} // namespace
} // namespace belvora::test

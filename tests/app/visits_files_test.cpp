// SPDX-License-Identifier: GPL-3.0-or-later
// The visits files behind the visits page: loading, creating, cutting, and
// the faults of each.
#include "tests/app/app_fixture.h"

#include <QFileInfo>

namespace belvora::test {
namespace {

// Runs the main window on prepared data folders and checks what loading, saving and deleting leave
// on disk, in the visit list and in the client's record. A test writes its files first and then
// calls start(), because the window loads them there. It then works the controls and reads the
// files back through `folder`. Warnings that an action should raise are queued in `boxes` before
// that action, and allSeen() tells afterwards whether they came.
class VisitsFiles : public AppTest {
protected:
    // The names in the data folder, sorted.
    QStringList bazaNames() const
    {
        // Folders and hidden entries are listed too, so that anything left behind beside the
        // expected files shows up in a comparison.
        return QDir(folder.baza()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    static QStringList labels(const std::vector<TPoseta>& visits)
    {
        QStringList out;
        for (const TPoseta& p : visits)
            out << text(p.Vreme);
        return out;
    }
};

struct DeleteCase {
    int mode;
    qint64 bytesLeft;
    QStringList entriesLeft;
};

TEST_F(VisitsFiles, DeletingCutsTheFileAndTheListAlike)
{
    // A record takes 4108 bytes. Mode 1 cuts the last of three, 12324 - 4108 = 8216, and mode 2
    // cuts the file to nothing without removing it.
    const DeleteCase cases[] = {
        { 1, 2 * 4108, { "01.03.2021 09:00", "02.03.2021 10:00" } },
        { 2, 0, {} },
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.mode);
        folder.writeClients({ client("Ana", "p1.kln") });
        folder.writeVisits("p1.kln",
            { visit("01.03.2021 09:00", "prva"), visit("02.03.2021 10:00", "druga"),
                visit("03.03.2021 11:00", "treca") });
        MainWindowParts w = start();
        ASSERT_EQ(w.ListaPoseta->count(), 3);
        // Two entries selected and a visit text shown: the delete deselects
        // the lowest selected entry only and clears the text.
        w.ListaPoseta->setEntrySelected(0, true);
        w.ListaPoseta->setEntrySelected(1, true);
        ASSERT_TRUE(w.PrikaziPosetu(0));
        ASSERT_EQ(w.NapomenaPosete->text(), "prva");

        w.BrisiPosete(c.mode);

        EXPECT_EQ(folder.fileSize("p1.kln"), c.bytesLeft);
        EXPECT_EQ(labels(folder.readVisits("p1.kln")), c.entriesLeft);
        EXPECT_EQ(entries(w.ListaPoseta), c.entriesLeft);
        // Mode 1 deselects entry 0 and removes entry 2, so entry 1 keeps its selection; in mode 2
        // no entry is left to be selected.
        EXPECT_EQ(selected(w.ListaPoseta), c.mode == 1 ? QList<int> { 1 } : QList<int> {});
        EXPECT_EQ(w.NapomenaPosete->text(), "");
        // The file and the client's name for it remain.
        EXPECT_EQ(text(w.ListaImena->record<TKlijent>(0).FajlPoseta), "p1.kln");
        EXPECT_EQ(text(folder.readClients()[0].FajlPoseta), "p1.kln");
        // Deleting visits touches just the visits file. The client does not become changed by it,
        // so there is nothing to save.
        EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 0);
        EXPECT_FALSE(w.UpisPromena->isEnabled());

        window->hide();
        // The next case rewrites both files and needs a window that loads them afresh.
        window.reset();
    }
}

TEST_F(VisitsFiles, AMissingVisitsFileShowsNoVisitsAndIsLeftBehindEmpty)
{
    folder.writeClients({ client("Ana", "p5.kln") });
    MainWindowParts w = start();
    EXPECT_EQ(w.ListaPoseta->count(), 0);
    EXPECT_TRUE(QFileInfo(folder.file("p5.kln")).isFile());
    // Loading itself creates the named file, with no records in it, and it does so without a
    // warning.
    EXPECT_EQ(folder.fileSize("p5.kln"), 0);
    EXPECT_EQ(bazaNames(), (QStringList { "Klijenti.kln", "p5.kln" }));
}

TEST_F(VisitsFiles, AClientWithoutVisitsFileAfterOneWithVisitsShowsNothing)
{
    folder.writeClients({ client("Ana", "p1.kln"), client("Bora") });
    folder.writeVisits("p1.kln", { visit("01.03.2021 09:00", "prva"), visit("02.03.2021 10:00", "druga") });
    MainWindowParts w = start();
    w.PageControl1->setActivePage(1);
    clickEntry(w.ListaPoseta, 1);
    ASSERT_EQ(w.NapomenaPosete->text(), "druga");

    clickEntry(w.ListaImena, 1);

    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(w.ListaPoseta->count(), 0);
    EXPECT_EQ(w.NapomenaPosete->text(), "");
    EXPECT_EQ(w.PageControl1->activePage(), 1);
    // Bora has no file name, so showing her creates no file, unlike a name whose file is missing.
    EXPECT_EQ(bazaNames(), (QStringList { "Klijenti.kln", "p1.kln" }));
    EXPECT_EQ(folder.fileSize("p1.kln"), 2 * 4108);
}

TEST_F(VisitsFiles, ANewClientGetsTheLowestFreeNameAndExistingFilesKeepTheirVisits)
{
    folder.writeClients({});
    folder.writeVisits("p1.kln", { visit("a") });
    // With p1 and p3 taken, the gap at p2 must be filled; counting on from the highest name would
    // give p4.
    folder.writeVisits("p3.kln", { visit("b"), visit("c") });
    MainWindowParts w = start();

    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(w.EdImeIPrezime, "Nova");
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);

    EXPECT_EQ(text(w.ListaImena->record<TKlijent>(0).FajlPoseta), "p2.kln");
    const std::vector<TKlijent> stored = folder.readClients();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(text(stored[0].ImeIPrezime), "Nova");
    EXPECT_EQ(text(stored[0].FajlPoseta), "p2.kln");
    EXPECT_EQ(stored[0].Izmenjen, 0);
    EXPECT_TRUE(QFileInfo(folder.file("p2.kln")).isFile());
    EXPECT_EQ(folder.fileSize("p2.kln"), 0);
    EXPECT_EQ(labels(folder.readVisits("p1.kln")), QStringList { "a" });
    EXPECT_EQ(labels(folder.readVisits("p3.kln")), (QStringList { "b", "c" }));
    EXPECT_FALSE(w.UpisPromena->isEnabled());
}

TEST_F(VisitsFiles, AVisitsFileThatCannotBeCreatedIsReportedAndTheClientSavedWithoutOne)
{
    folder.writeClients({});
    folder.writeVisits("p1.kln", { visit("a") });
    folder.writeVisits("p3.kln", { visit("b") });
    // A folder in the way does not make the name count as taken: p2.kln is still chosen, and then
    // opening it as a file fails with error 103.
    ASSERT_TRUE(QDir().mkdir(folder.file("p2.kln")));
    MainWindowParts w = start();

    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(w.EdImeIPrezime, "Nova");
    boxes.expectWarning(fileErrorMessage(103, "p2.kln"));
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);

    // Saved all the same, without a visits file.
    std::vector<TKlijent> stored = folder.readClients();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(text(stored[0].ImeIPrezime), "Nova");
    // The name is given up after the failure, in the file and in memory alike, so that the record
    // does not point to a visits file that was not made.
    EXPECT_EQ(text(stored[0].FajlPoseta), "");
    EXPECT_EQ(stored[0].Izmenjen, 0);
    const TKlijent& inMemory = w.ListaImena->record<TKlijent>(0);
    EXPECT_EQ(text(inMemory.FajlPoseta), "");
    EXPECT_EQ(inMemory.Izmenjen, 0);
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    EXPECT_TRUE(QFileInfo(folder.file("p2.kln")).isDir());
    EXPECT_EQ(bazaNames(), (QStringList { "Klijenti.kln", "p1.kln", "p2.kln", "p3.kln" }));

    // The next save tries again with the then first free name.
    ASSERT_TRUE(QDir().rmdir(folder.file("p2.kln")));
    // The added letter makes the client changed again, which the save button needs. The empty name
    // in the record is what makes this save look for a file name once more.
    QTest::keyClicks(w.EdImeIPrezime, "x");
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    stored = folder.readClients();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(text(stored[0].ImeIPrezime), "Novax");
    EXPECT_EQ(text(stored[0].FajlPoseta), "p2.kln");
    EXPECT_EQ(text(w.ListaImena->record<TKlijent>(0).FajlPoseta), "p2.kln");
    EXPECT_TRUE(QFileInfo(folder.file("p2.kln")).isFile());
}

TEST_F(VisitsFiles, ADeleteThatCannotOpenTheFileIsReportedTwiceAndChangesNothing)
{
    folder.writeClients({ client("Ana", "p1.kln") });
    folder.writeVisits("p1.kln", { visit("01.03.2021 09:00", "prva"), visit("02.03.2021 10:00", "druga") });
    MainWindowParts w = start();
    ASSERT_EQ(w.ListaPoseta->count(), 2);
    // The file is replaced by a directory after the visits were loaded.
    ASSERT_TRUE(QFile::remove(folder.file("p1.kln")));
    ASSERT_TRUE(QDir().mkdir(folder.file("p1.kln")));

    for (int mode : { 1, 2 }) {
        SCOPED_TRACE(mode);
        // Selection and text are set up again for each mode, because the failed delete before it
        // has cleared both.
        w.ListaPoseta->setEntrySelected(1, true);
        ASSERT_TRUE(w.PrikaziPosetu(1));
        boxes.expectWarning(fileErrorMessage(103, "p1.kln"));
        boxes.expectWarning(fileErrorMessage(103, "p1.kln"));

        w.BrisiPosete(mode);

        EXPECT_TRUE(boxes.allSeen());
        EXPECT_EQ(entries(w.ListaPoseta), (QStringList { "01.03.2021 09:00", "02.03.2021 10:00" }));
        // The file and the entries stay as they were, but the deselecting and the clearing of the
        // text are not undone by the failure.
        EXPECT_EQ(selected(w.ListaPoseta), QList<int> {});
        EXPECT_EQ(w.NapomenaPosete->text(), "");
        EXPECT_TRUE(QFileInfo(folder.file("p1.kln")).isDir());
    }
}

} // namespace
} // namespace belvora::test

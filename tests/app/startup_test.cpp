// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the data folder, the clients file, the first client shown and
// the window's layout.
#include "tests/app/app_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace belvora::test {
namespace {

// Starts the main window over a prepared test folder and checks what ends up on screen and on
// disk. A test that needs stored clients, visits or an obstacle puts them in the folder before
// start(), because loading happens while the window comes up. Expected warnings are registered
// with boxes before that point too. The widgets are then read through the returned parts, while
// the fixture keeps the window itself, which some tests query directly.
class Startup : public AppTest { };

TEST_F(Startup, FirstStartCreatesDataFolderAndEmptyClientsFile)
{
    MainWindowParts w = start();
    EXPECT_TRUE(QFileInfo(folder.baza()).isDir());
    EXPECT_EQ(folder.fileSize(QStringLiteral("Klijenti.kln")), 0);
    EXPECT_TRUE(w.BazaOtvorena);
    EXPECT_EQ(w.ListaImena->count(), 0);
    EXPECT_TRUE(w.EdImeIPrezime->isReadOnly());
    EXPECT_TRUE(w.MemNapomena->isReadOnly());
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    // The system may report the working folder with links resolved, so the expected path is made
    // canonical; a temporary folder reached through a link would otherwise compare unequal.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(folder.baza()).canonicalFilePath());
}

TEST_F(Startup, ThreeStoredClientsAreListedWithTheFirstSelectedAndShown)
{
    // Only the first client names a visits file, so entries in the visits list can come from no
    // other record.
    folder.writeClients(
        { client("Ana Anić", "p1.kln", "011 123", "Beograd", "prva\r\nnapomena"), client("Bora"), client("Ceca") });
    // The second date has no time part and must be listed exactly as stored.
    folder.writeVisits("p1.kln", { visit("01.02.2020 10:00", "prvi"), visit("03.02.2020", "drugi") });
    MainWindowParts w = start();
    EXPECT_EQ(entries(w.ListaImena), (QStringList { "Ana Anić", "Bora", "Ceca" }));
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 0 });
    EXPECT_EQ(w.EdImeIPrezime->text(), "Ana Anić");
    EXPECT_EQ(w.EdTelefon->text(), "011 123");
    EXPECT_EQ(w.EdAdresa->text(), "Beograd");
    EXPECT_EQ(w.MemNapomena->text(), "prva\r\nnapomena");
    EXPECT_FALSE(w.EdImeIPrezime->isReadOnly());
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    EXPECT_EQ(entries(w.ListaPoseta), (QStringList { "01.02.2020 10:00", "03.02.2020" }));
    EXPECT_EQ(w.PageControl1->activePage(), 0);
    EXPECT_TRUE(w.Memo1->wordWrap());
    EXPECT_TRUE(w.Memo2->wordWrap());
    // Showing a client never marks it as modified.
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 0);
}

TEST_F(Startup, AFileNamedBazaInTheWayMakesTheExecutableFolderTheDataFolder)
{
    // A plain file holding the name keeps a folder called baza from being created. It is left
    // empty, so the size check at the end shows that start-up wrote nothing into it.
    QFile blocker(folder.path() + "/baza");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MainWindowParts w = start();
    EXPECT_EQ(w.FolderPodataka(), folder.exeFolder());
    EXPECT_TRUE(QFileInfo::exists(folder.path() + "/Klijenti.kln"));
    EXPECT_EQ(QFileInfo(folder.path() + "/baza").size(), 0);
}

TEST_F(Startup, AClientsFileThatCannotBeOpenedIsReportedAndTheListStaysEmpty)
{
    folder.makeBaza();
    // A folder under the clients file's name exists but cannot be opened as a file, whatever
    // rights the user running the test has.
    ASSERT_TRUE(QDir().mkdir(folder.file("Klijenti.kln")));
    // One failed open brings two messages, and the window still comes up with an empty list.
    boxes.expectWarning(fileErrorMessage(103, "Klijenti.kln"));
    boxes.expectWarning(notOpenMessage);
    MainWindowParts w = start();
    EXPECT_FALSE(w.BazaOtvorena);
    EXPECT_EQ(w.ListaImena->count(), 0);
    EXPECT_TRUE(w.EdImeIPrezime->isReadOnly());
    // Closing does not touch the file.
    w.window.close();
    EXPECT_TRUE(QFileInfo(folder.file("Klijenti.kln")).isDir());
}

TEST_F(Startup, AStoredModifiedFlagLoadsAsModified)
{
    TKlijent k = client("Dara");
    // 7 is neither 0 nor 1: loading turns it into 1, where a plain copy of the field would still
    // give 7.
    k.Izmenjen = 7;
    folder.writeClients({ k });
    MainWindowParts w = start();
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 1);
    EXPECT_TRUE(w.UpisPromena->isEnabled());
}

TEST_F(Startup, WindowHasItsLayoutAndStaticTexts)
{
    MainWindowParts w = start();
    EXPECT_EQ(w.window.windowTitle(), "Belvora");
    EXPECT_EQ(w.window.size(), QSize(556, 437));
    EXPECT_FALSE(w.window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Stops the test here if a page is missing, since the captions below are read by index.
    ASSERT_EQ(w.PageControl1->count(), 5);
    EXPECT_EQ(w.PageControl1->tabText(0), "Podaci");
    EXPECT_EQ(w.PageControl1->tabText(1), "Posete");
    EXPECT_EQ(w.PageControl1->tabText(2), "Pretraga");
    EXPECT_EQ(w.PageControl1->tabText(4), "Pomoć");
    EXPECT_EQ(w.ListaImena->height(), 97);
    EXPECT_EQ(w.EdImeIPrezime->geometry(), QRect(157, 17, 369, 21));
    EXPECT_EQ(w.EdImeIPrezime->maxUnits(), 100);
    EXPECT_EQ(w.EdTelefon->maxUnits(), 50);
    EXPECT_EQ(w.EdAdresa->maxUnits(), 100);
    EXPECT_EQ(w.MemNapomena->maxUnits(), 2000);
    EXPECT_EQ(w.EdDeoImePre->maxUnits(), 0);
    EXPECT_EQ(w.ListaImena->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(w.ListaPretrage->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(w.NovaM->shortcut(), QKeySequence(Qt::Key_Insert));
    EXPECT_EQ(w.IzmeneM->shortcut(), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(w.BrisanjeM->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(w.Memo1->text(),
        "Autor ne preuzima bilo kakvu odgovornost za korišćenje ovog programa! Kao što su "
        "sigurnost podataka i slično.");
    const QStringList help = w.Memo2->text().split("\r\n");
    // Twelve lines means eleven line breaks; the assertion keeps help[11] within the list.
    ASSERT_EQ(help.size(), 12);
    // The expected line is built from the tab's own caption, so renaming the tab without updating
    // the help text fails here.
    EXPECT_EQ(help[6], "4. " + w.PageControl1->tabText(3) + " - Podaci o programu.");
    EXPECT_EQ(help[11],
        "Podaci se zapisuju u poddirektorijumu /baza. Fajlovi u ovom direktorijumu se mogu "
        "povremeno arhivirati ili praviti kopiije i na taj način čuvati.");
    // findChild looks up object names, so these must stay set on the widgets. A missing one is
    // reported by name and the loop goes on to the rest.
    for (const char* name : { "ListaImena", "EdImeIPrezime", "UpisPromena", "ListaPoseta", "NapomenaPosete",
             "EdDeoImePre", "Izlistaj", "ListaPretrage", "Image1", "Memo2", "PMeniPosete" })
        EXPECT_NE(w.window.findChild<QObject*>(name), nullptr) << name;
    EXPECT_TRUE(w.Image1->hasPicture());
}

// The executable's folder does not exist (a folder removed under the
// program, a path the system cannot enter): neither baza nor the folder
// itself can become the working folder. Every data file would then be made
// relative to the folder the program was started from, so the window warns
// that the program closes, and nothing is opened or written anywhere.
TEST_F(Startup, AWorkingFolderThatCannotBeSetOpensNothingAndSaysTheProgramCloses)
{
    QTemporaryDir startedFrom;
    ASSERT_TRUE(startedFrom.isValid());
    // Must come before the window is built: a file made under a relative name would land in this
    // empty folder and be noticed below.
    ASSERT_TRUE(QDir::setCurrent(startedFrom.path()));
    const QString missing = folder.path() + QStringLiteral("/nema");
    const auto snapshotBefore = folderSnapshot(folder.path());
    boxes.expectWarning(QStringLiteral("Fascikla sa podacima ne može da se koristi.\r\nProgram će biti zatvoren."));

    // Built directly because start() takes no folder, and this case needs one that does not exist.
    window = std::make_unique<TBelvoraF>(KaoU16(QDir::toNativeSeparators(missing + u'/')), boxes);
    // Checked before show(), which proves that the constructor itself gives the warning.
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_FALSE(window->RadniFolderPostavljen());
    // The show that follows (the program ends before it, but a show must
    // not open anything either) shows no further message.
    window->show();
    const MainWindowParts w = parts();
    EXPECT_FALSE(w.BazaOtvorena);
    EXPECT_EQ(w.ListaImena->count(), 0);

    // Hidden entries count too, so no stray file of any kind goes unnoticed.
    EXPECT_EQ(
        QDir(startedFrom.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList {});
    EXPECT_EQ(folderSnapshot(folder.path()), snapshotBefore);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(Startup, TheDataFolderBecomesTheWorkingFolder)
{
    // The counterpart of the test above: with a usable folder the same query on the fixture's
    // window gives true.
    start();
    EXPECT_TRUE(window->RadniFolderPostavljen());
}

} // namespace
} // namespace belvora::test

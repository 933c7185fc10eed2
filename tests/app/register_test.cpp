// SPDX-License-Identifier: GPL-3.0-or-later
// The client register: showing, editing, adding and saving clients through
// the data page and the client list.
#include "tests/app/app_fixture.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace belvora::test {
namespace {

// Drives the main window with simulated clicks and keystrokes and checks what adding, editing,
// switching and saving clients does. The tests compare up to three copies of a client: the
// controls of the data page, the record kept with its entry in the list, and the record in
// Klijenti.kln. Typing changes the first two at once, while the file changes only when the save
// button is pressed. The record's Izmenjen is 1 from the first edit until a save succeeds. Files
// are prepared before start(), which loads them; tests that open a second window destroy the first
// beforehand.
class Register : public AppTest {
protected:
    // Where the keyboard focus is, once the window is active.
    static QWidget* focusIn(MainWindowParts& w)
    {
        // An inactive window has no focus widget, so asking before the activation would give null.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w.window));
        return QApplication::focusWidget();
    }

    // The four inputs are expected to switch together: read-only while the list is empty or the
    // clients file is not open, writable once there is a client that can be saved.
    static void expectInputsReadOnly(const MainWindowParts& w, bool readOnly)
    {
        EXPECT_EQ(w.EdImeIPrezime->isReadOnly(), readOnly);
        EXPECT_EQ(w.EdTelefon->isReadOnly(), readOnly);
        EXPECT_EQ(w.EdAdresa->isReadOnly(), readOnly);
        EXPECT_EQ(w.MemNapomena->isReadOnly(), readOnly);
    }

    // Compares the whole record, so characters left behind a text's end and a differing Izmenjen
    // count as a difference too.
    static bool sameBytes(const TKlijent& a, const TKlijent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // Hidden entries are included so that no stray file goes unnoticed, and sorting by name lets
    // the result be compared with a fixed list.
    QStringList bazaNames() const
    {
        return QDir(folder.baza()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

// The two spaces after the full stop belong to the expected text.
const QString Pitanje = QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?");

TEST_F(Register, ANewClientSavedWithoutANameOwnsANewVisitsFile)
{
    MainWindowParts w = start();

    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);

    EXPECT_EQ(entries(w.ListaImena), QStringList { "" });
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 0 });
    EXPECT_EQ(w.TekuciKlijent, 0);
    expectInputsReadOnly(w, false);
    EXPECT_TRUE(w.UpisPromena->isEnabled());
    EXPECT_EQ(w.PageControl1->activePage(), 0);
    EXPECT_EQ(focusIn(w), w.EdImeIPrezime);
    // The list's record is marked unsaved as soon as it is added, before anything is typed.
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 1);
    // Nothing is on disk before the save.
    EXPECT_EQ(folder.fileSize("Klijenti.kln"), 0);
    EXPECT_EQ(bazaNames(), QStringList { "Klijenti.kln" });

    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);

    // The save may add nothing to a null record but the name of its visits file. The same expected
    // bytes must be found on disk and in the list.
    TKlijent expected = NultiKlijent();
    UpisiTekst(expected.FajlPoseta, u"p1.kln");
    const std::vector<TKlijent> stored = folder.readClients();
    // One record takes 4546 bytes. The size is asserted before stored[0] is used, since a shorter
    // file would hold no whole record.
    ASSERT_EQ(folder.fileSize("Klijenti.kln"), 4546);
    EXPECT_TRUE(sameBytes(stored[0], expected));
    EXPECT_TRUE(sameBytes(w.ListaImena->record<TKlijent>(0), expected));
    EXPECT_TRUE(QFileInfo(folder.file("p1.kln")).isFile());
    EXPECT_EQ(folder.fileSize("p1.kln"), 0);
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 0 });
}

TEST_F(Register, ANewClientLeftUnsavedBeforeASavedOneLoadsAsANamelessClient)
{
    MainWindowParts w = start();
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 1 });
    EXPECT_EQ(w.TekuciKlijent, 1);
    QTest::keyClicks(w.EdImeIPrezime, "Druga");
    EXPECT_EQ(entries(w.ListaImena), (QStringList { "", "Druga" }));

    // Only the current client, number 1, is saved. Its record belongs at byte 1 * 4546, so the
    // file grows to 9092 bytes although client 0 was never saved, and the place of client 0 reads
    // as a null record.
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);

    ASSERT_EQ(folder.fileSize("Klijenti.kln"), 2 * 4546);
    const std::vector<TKlijent> stored = folder.readClients();
    EXPECT_TRUE(sameBytes(stored[0], NultiKlijent()));
    EXPECT_EQ(text(stored[1].ImeIPrezime), "Druga");
    // The visits file gets its name at the save, not at the adding, so the second client takes
    // p1.kln while the first still has none.
    EXPECT_EQ(text(stored[1].FajlPoseta), "p1.kln");
    EXPECT_EQ(stored[1].Izmenjen, 0);
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 1);

    window->hide();
    window.reset();
    MainWindowParts again = start();
    EXPECT_EQ(entries(again.ListaImena), (QStringList { "", "Druga" }));
    EXPECT_EQ(again.TekuciKlijent, 0);
    // The unsaved mark lived only in the first window's list; the record read back from disk
    // counts as saved.
    EXPECT_EQ(again.ListaImena->record<TKlijent>(0).Izmenjen, 0);
    EXPECT_FALSE(again.UpisPromena->isEnabled());
    EXPECT_EQ(again.ListaPoseta->count(), 0);
    EXPECT_EQ(focusIn(again), again.EdImeIPrezime);
    EXPECT_EQ(bazaNames(), (QStringList { "Klijenti.kln", "p1.kln" }));
}

TEST_F(Register, ShowingANamelessClientBringsTheDataPageForwardWithTheFocusInTheName)
{
    // The second client has neither a name nor a visits file. Showing it must list no visits and,
    // as the folder's contents confirm at the end, create no file for it.
    folder.writeClients({ client("Ana", "p1.kln"), NultiKlijent() });
    folder.writeVisits("p1.kln", { visit("v") });
    MainWindowParts w = start();
    w.PageControl1->setActivePage(1);

    clickEntry(w.ListaImena, 1);

    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(w.PageControl1->activePage(), 0);
    EXPECT_EQ(focusIn(w), w.EdImeIPrezime);
    EXPECT_EQ(w.ListaPoseta->count(), 0);
    EXPECT_EQ(w.ListaImena->record<TKlijent>(1).Izmenjen, 0);
    EXPECT_FALSE(w.UpisPromena->isEnabled());

    // A named client leaves the page in front alone.
    w.PageControl1->setActivePage(2);
    // Page 2 is neither the data page nor the page used before, so any unwanted switch would show.
    clickEntry(w.ListaImena, 0);
    EXPECT_EQ(w.TekuciKlijent, 0);
    EXPECT_EQ(w.PageControl1->activePage(), 2);
    EXPECT_EQ(w.ListaPoseta->count(), 1);
    EXPECT_EQ(bazaNames(), (QStringList { "Klijenti.kln", "p1.kln" }));
}

TEST_F(Register, EditsSurviveSwitchingToAnotherClientAndBack)
{
    folder.writeClients({ client("Ana", "p1.kln", "011 1"), client("Bora", "p2.kln", "022 2") });
    MainWindowParts w = start();

    // The keys are added at the end of the stored number: "011 1" becomes "011 123".
    QTest::keyClicks(w.EdTelefon, "23");
    EXPECT_TRUE(w.UpisPromena->isEnabled());

    clickEntry(w.ListaImena, 1);
    EXPECT_EQ(w.EdImeIPrezime->text(), "Bora");
    EXPECT_EQ(w.EdTelefon->text(), "022 2");
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    // Filling the inputs with another client's data must not pass for an edit of that client.
    EXPECT_EQ(w.ListaImena->record<TKlijent>(1).Izmenjen, 0);

    clickEntry(w.ListaImena, 0);
    EXPECT_EQ(w.EdImeIPrezime->text(), "Ana");
    EXPECT_EQ(w.EdTelefon->text(), "011 123");
    // The save button follows the client on show: off for Bora, on again for Ana, whose edit is
    // still waiting.
    EXPECT_TRUE(w.UpisPromena->isEnabled());
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 1);
    EXPECT_EQ(text(w.ListaImena->record<TKlijent>(0).Telefon), "011 123");
    EXPECT_EQ(w.ListaImena->record<TKlijent>(1).Izmenjen, 0);

    // Only the save writes.
    const std::vector<TKlijent> stored = folder.readClients();
    EXPECT_EQ(text(stored[0].Telefon), "011 1");
    EXPECT_EQ(stored[0].Izmenjen, 0);
}

TEST_F(Register, TheListFollowsTheNameKeystrokeByKeystrokeAndShorteningClearsTheTail)
{
    folder.writeClients({ client("Ana", "p1.kln"), client("Bora", "p2.kln") });
    MainWindowParts w = start();
    // A reference into the list, not a copy, so each later check sees the record as the last
    // keystroke left it.
    const TKlijent& record = w.ListaImena->record<TKlijent>(0);

    QString expected = "Ana";
    // The std::string leaves out the literal's terminating NUL, which a loop over the literal
    // itself would type as a fifth key.
    for (char c : std::string(" Bor")) {
        QTest::keyClick(w.EdImeIPrezime, c);
        expected += QLatin1Char(c);
        EXPECT_EQ(w.ListaImena->entryText(0), expected);
        EXPECT_EQ(text(record.ImeIPrezime), expected);
    }
    // "Ana Bor" has seven characters, so five backspaces leave "An", one less than the stored name
    // had.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(w.EdImeIPrezime, Qt::Key_Backspace);
        expected.chop(1);
        EXPECT_EQ(w.ListaImena->entryText(0), expected);
        EXPECT_EQ(text(record.ImeIPrezime), expected);
    }
    ASSERT_EQ(expected, "An");
    EXPECT_EQ(entries(w.ListaImena), (QStringList { "An", "Bora" }));
    // Index 2 is the first place after "An". Shortening must clear the rest of the field, where "a
    // Bor" stood before, and not merely end the text earlier.
    const auto tailIsNul = [](const TKlijent& k) {
        for (std::size_t i = 2; i < std::size(k.ImeIPrezime); ++i)
            if (k.ImeIPrezime[i] != u'\0')
                return false;
        return true;
    };
    EXPECT_TRUE(tailIsNul(record));

    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    const TKlijent stored = folder.readClients()[0];
    EXPECT_EQ(text(stored.ImeIPrezime), "An");
    EXPECT_TRUE(tailIsNul(stored));
}

TEST_F(Register, CtrlClickMakesTheLowestSelectedEntryTheCurrentClient)
{
    folder.writeClients(
        { client("Ana", "p1.kln"), client("Bora", "p2.kln"), client("Ceca", "p3.kln"), client("Dara", "p4.kln") });
    MainWindowParts w = start();

    // The current client's entry is still selected.
    clickEntry(w.ListaImena, 1);
    ASSERT_EQ(w.TekuciKlijent, 1);
    clickEntry(w.ListaImena, 3, Qt::ControlModifier);
    EXPECT_EQ(selected(w.ListaImena), (QList<int> { 1, 3 }));
    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(w.EdImeIPrezime->text(), "Bora");
    // Adding entry 3 to the selected 1 left client 1 current, as 1 is the lowest; adding 0 makes 0
    // the lowest and brings Ana up.
    clickEntry(w.ListaImena, 0, Qt::ControlModifier);
    EXPECT_EQ(selected(w.ListaImena), (QList<int> { 0, 1, 3 }));
    EXPECT_EQ(w.TekuciKlijent, 0);
    EXPECT_EQ(w.EdImeIPrezime->text(), "Ana");

    // An edit leaves the current entry unselected.
    clickEntry(w.ListaImena, 1);
    ASSERT_EQ(selected(w.ListaImena), QList<int> { 1 });
    QTest::keyClicks(w.EdAdresa, "x");
    EXPECT_EQ(selected(w.ListaImena), QList<int> {});
    // With the selection emptied by the edit, entry 3 is the only one selected and so the lowest,
    // and Dara replaces Bora although Bora's entry was not clicked.
    clickEntry(w.ListaImena, 3, Qt::ControlModifier);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 3 });
    EXPECT_EQ(w.TekuciKlijent, 3);
    EXPECT_EQ(w.EdImeIPrezime->text(), "Dara");
    EXPECT_FALSE(w.UpisPromena->isEnabled());

    // Showing never marks a client modified; only the edited one is.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.ListaImena->record<TKlijent>(i).Izmenjen, i == 1 ? 1 : 0) << i;
}

TEST_F(Register, AFailedWriteOfTheClientsFileLeavesTheClientUnsaved)
{
    folder.makeBaza();
    MainWindowParts w = start();
    // Every record write stores nothing and fails, as on a full disk.
    const int number = 28; // ENOSPC on Linux
    runtime::StepFaults::tearWrites(0, number, 1000);
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(w.EdImeIPrezime, "Ana");
    boxes.expectWarning(fileErrorMessage(number, "Klijenti.kln"));

    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);

    EXPECT_TRUE(boxes.allSeen());
    // After a failed write both the button and the record's mark must stay as they were, so that
    // the save can be tried again.
    EXPECT_TRUE(w.UpisPromena->isEnabled());
    const TKlijent& record = w.ListaImena->record<TKlijent>(0);
    EXPECT_EQ(record.Izmenjen, 1);
    EXPECT_EQ(text(record.ImeIPrezime), "Ana");
    // The visits file was made before the write and stays the client's.
    EXPECT_EQ(text(record.FajlPoseta), "p1.kln");
    EXPECT_TRUE(QFileInfo(folder.file("p1.kln")).isFile());
}

// One way to reach the failing save: hasVisitsFile tells whether the client already owns a visits
// file, and warnings holds the messages the save must raise.
struct PositionCase {
    const char* what;
    bool hasVisitsFile;
    QStringList warnings;
};

TEST_F(Register, ASaveWhosePositioningFailsWritesNothing)
{
    // A positioning inside an open file cannot fail for real.
    const PositionCase cases[] = {
        { "visits file present", true, { fileErrorMessage(6, "Klijenti.kln") } },
        // The creation of the visits file takes the checkpoint first; the
        // write still fails with the positioning's number.
        { "visits file made at the save", false,
            { fileErrorMessage(6, "p3.kln"), fileErrorMessage(6, "Klijenti.kln") } },
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.what);
        folder.writeClients({ client("Ana", c.hasVisitsFile ? "p1.kln" : ""), client("Bora", "p2.kln") });
        // Both files exist in either case, so a client without a visits file is given the next
        // free name, p3.kln.
        folder.writeVisits("p1.kln", {});
        folder.writeVisits("p2.kln", {});
        QFile::remove(folder.file("p3.kln"));
        MainWindowParts w = start();
        QTest::keyClicks(w.EdTelefon, "9");
        const QByteArray before = folder.readFile("Klijenti.kln");
        // Armed only after the window has loaded its files, so the fault meets the save and not
        // the start.
        runtime::StepFaults::arm(runtime::FileStep::Position, 1, 6);
        for (const QString& warning : c.warnings)
            boxes.expectWarning(warning);

        QTest::mouseClick(w.UpisPromena, Qt::LeftButton);

        // Switched off before the next case opens a window, whose loading must not fail.
        runtime::StepFaults::disarm();
        EXPECT_TRUE(boxes.allSeen());
        EXPECT_EQ(folder.readFile("Klijenti.kln"), before);
        EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 1);
        EXPECT_TRUE(w.UpisPromena->isEnabled());
        window->hide();
        window.reset();
    }
}

TEST_F(Register, WithoutTheClientsFileANewClientIsListedButNeitherEditedNorSaved)
{
    folder.makeBaza();
    // A folder bearing the file's name cannot be opened as a file, which gives a real failure to
    // open without any injected fault.
    ASSERT_TRUE(QDir().mkdir(folder.file("Klijenti.kln")));
    boxes.expectWarning(fileErrorMessage(103, "Klijenti.kln"));
    boxes.expectWarning(notOpenMessage);
    MainWindowParts w = start();

    boxes.expectWarning(notOpenMessage);
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(entries(w.ListaImena), QStringList { "" });
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 0 });
    EXPECT_EQ(w.TekuciKlijent, 0);
    expectInputsReadOnly(w, true);
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    // The inputs are read-only, so the keys must reach neither the input nor the list entry.
    QTest::keyClicks(w.EdImeIPrezime, "Ana");
    EXPECT_EQ(w.EdImeIPrezime->text(), "");
    EXPECT_EQ(w.ListaImena->entryText(0), "");

    // The exit guard enables the save button; the save then only warns.
    boxes.expectWarning(notOpenMessage);
    // Answering No makes close() return false and keeps the window for the save that follows.
    boxes.expectConfirm(Pitanje, Answer::No);
    ASSERT_FALSE(w.window.close());
    ASSERT_TRUE(w.UpisPromena->isEnabled());
    boxes.expectWarning(notOpenMessage);
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    EXPECT_TRUE(boxes.allSeen());
    // Unlike after a failed write, the button goes off here, while the record stays marked as
    // unsaved.
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 1);
    EXPECT_TRUE(QFileInfo(folder.file("Klijenti.kln")).isDir());
    EXPECT_EQ(bazaNames(), QStringList { "Klijenti.kln" });
}

TEST_F(Register, WithAnEmptyListOnlyNewClientDoesAnything)
{
    MainWindowParts w = start();
    expectInputsReadOnly(w, true);

    QTest::keyClicks(w.EdImeIPrezime, "Ana");
    QTest::keyClicks(w.EdTelefon, "011");
    QTest::keyClicks(w.MemNapomena, "x");
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    // The point lies where a first entry would be; neither this click nor the Down key may select
    // or show anything in an empty list.
    QTest::mouseClick(w.ListaImena->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    QTest::keyClick(w.ListaImena, Qt::Key_Down);

    EXPECT_EQ(w.EdImeIPrezime->text(), "");
    EXPECT_EQ(w.EdTelefon->text(), "");
    EXPECT_EQ(w.MemNapomena->text(), "");
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    EXPECT_EQ(w.ListaImena->count(), 0);
    EXPECT_EQ(folder.fileSize("Klijenti.kln"), 0);
    EXPECT_EQ(bazaNames(), QStringList { "Klijenti.kln" });

    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    EXPECT_EQ(w.ListaImena->count(), 1);
    expectInputsReadOnly(w, false);
}

} // namespace
} // namespace belvora::test

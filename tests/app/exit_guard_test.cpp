// SPDX-License-Identifier: GPL-3.0-or-later
// The exit guard: closing with unsaved clients shows the modified client with
// the highest index and asks; a refused close keeps the window open.
#include "tests/app/app_fixture.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstring>
#include <filesystem>

namespace belvora::test {
namespace {

// Closes the main window over a folder of prepared client records and checks when the question
// appears, what the window shows after a refusal and what reaches the disk. Each test writes its
// records before starting the window, because the clients are loaded at start-up. Answers are
// queued in the fixture's boxes before close(), which asks the question before it returns. One
// test replaces those boxes with real message boxes and answers them from a modal driver.
const QString Pitanje = QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?");

class ExitGuard : public AppTest {
protected:
    // The focus widget is null while no window of the application is active, hence the wait. A
    // timeout is only a non-fatal failure, so the result can still be null.
    static QWidget* focusIn(MainWindowParts& w)
    {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w.window));
        return QApplication::focusWidget();
    }

    // Comparing raw bytes also catches differences that the fields' text would hide, such as
    // leftovers behind a shorter string.
    static bool sameBytes(const TKlijent& a, const TKlijent& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    // Whether this process holds the file open, from its descriptors.
    static bool heldOpen(const QString& path)
    {
        namespace fs = std::filesystem;
        // The descriptor links hold resolved paths, so the target must be resolved too.
        // canonical() throws when the file does not exist, so call this only for an existing file.
        const fs::path target = fs::canonical(path.toStdString());
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
            // With an error code, a descriptor that cannot be read as a link gives an empty path,
            // which matches nothing, instead of throwing.
            std::error_code error;
            if (fs::read_symlink(entry.path(), error) == target)
                return true;
        }
        return false;
    }

    static TKlijent modified(const QString& name)
    {
        TKlijent k = client(name);
        // Setting the flag in the stored record makes the client count as unsaved straight after
        // loading, with no edit in the window.
        k.Izmenjen = 1;
        return k;
    }
};

TEST_F(ExitGuard, NothingModifiedClosesWithoutAQuestionAndClosesTheClientsFile)
{
    folder.writeClients({ client("Ana", "p1.kln"), client("Bora", "p2.kln") });
    folder.writeVisits("p1.kln", { visit("a") });
    folder.writeVisits("p2.kln", { visit("b") });
    MainWindowParts w = start();
    clickEntry(w.ListaImena, 1);
    // Taken after the start and the click, so the later comparison covers the close alone.
    const QByteArray before = folder.readFile("Klijenti.kln");
#ifdef __linux__
    // Without this check the opposite one after the close would also pass if the file had never
    // been held open.
    ASSERT_TRUE(heldOpen(folder.file("Klijenti.kln")));
#endif

    EXPECT_TRUE(w.window.close());

    EXPECT_FALSE(w.window.isVisible());
    EXPECT_EQ(w.ListaImena->count(), 0);
    EXPECT_EQ(w.ListaPoseta->count(), 0);
    EXPECT_EQ(folder.readFile("Klijenti.kln"), before);
#ifdef __linux__
    EXPECT_FALSE(heldOpen(folder.file("Klijenti.kln")));
#endif
}

TEST_F(ExitGuard, StopsOnTheModifiedClientWithTheHighestIndexUntilTheUserLeavesAnyway)
{
    // Twelve clients, more than the list shows at once; client 4 is stored
    // modified, client 1 is edited here.
    std::vector<TKlijent> clients;
    for (int i = 0; i < 12; ++i)
        clients.push_back(i == 4 ? modified("K4") : client(QStringLiteral("K%1").arg(i)));
    folder.writeClients(clients);
    MainWindowParts w = start();
    clickEntry(w.ListaImena, 1);
    QTest::keyClicks(w.EdAdresa, "Novi Sad");
    // Moves the selection and the scroll position away from both modified clients, so that the
    // checks after the close can only pass if the guard itself moved them.
    clickEntry(w.ListaImena, 0);
    ASSERT_EQ(topEntry(*w.ListaImena), 0);

    boxes.expectConfirm(Pitanje, Answer::No);
    EXPECT_FALSE(w.window.close());

    EXPECT_TRUE(w.window.isVisible());
    EXPECT_EQ(w.TekuciKlijent, 4);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 4 });
    EXPECT_EQ(topEntry(*w.ListaImena), 4);
    EXPECT_EQ(w.EdImeIPrezime->text(), "K4");
    EXPECT_TRUE(w.UpisPromena->isEnabled());
    EXPECT_EQ(w.PageControl1->activePage(), 0);
    EXPECT_EQ(focusIn(w), w.ListaImena);

    // Saving client 4 leaves client 1 to be caught.
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    // With the flag of client 4 cleared, index 1 is the highest one still modified, which the next
    // close must find.
    ASSERT_EQ(folder.readClients()[4].Izmenjen, 0);
    boxes.expectConfirm(Pitanje, Answer::No);
    EXPECT_FALSE(w.window.close());
    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 1 });
    EXPECT_EQ(topEntry(*w.ListaImena), 1);
    EXPECT_EQ(w.EdAdresa->text(), "Novi Sad");
    EXPECT_TRUE(w.UpisPromena->isEnabled());

    // Leaving anyway drops the unsaved change.
    boxes.expectConfirm(Pitanje, Answer::Yes);
    EXPECT_TRUE(w.window.close());
    EXPECT_FALSE(w.window.isVisible());
    const std::vector<TKlijent> stored = folder.readClients();
    ASSERT_EQ(stored.size(), 12U);
    // The clients vector still holds the records as first written, so equal bytes mean the typed
    // address never reached the file.
    EXPECT_TRUE(sameBytes(stored[1], clients[1]));
    EXPECT_EQ(text(stored[4].ImeIPrezime), "K4");
}

// One round: the page active before the close and the modified client's name, then the page and
// the focus expected after the refusal.
struct PageCase {
    int pageBefore;
    QString name;
    int pageAfter;
    bool focusInName;
};

TEST_F(ExitGuard, TheDataPageComesForwardFromTheVisitsPageOrForANamelessClient)
{
    // Page 1 gives way to page 0, while pages 2 and 3 stay for a named client. An empty name
    // brings page 0 forward even from page 2 and puts the focus in the name field instead of the
    // list.
    const PageCase cases[] = {
        { 1, "Bora", 0, false },
        { 2, "Bora", 2, false },
        { 3, "Bora", 3, false },
        { 2, "", 0, true },
        { 1, "", 0, true },
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("page %1, name \"%2\"").arg(c.pageBefore).arg(c.name).toStdString());
        folder.writeClients({ client("Ana"), modified(c.name) });
        MainWindowParts w = start();
        w.PageControl1->setActivePage(c.pageBefore);

        boxes.expectConfirm(Pitanje, Answer::No);
        EXPECT_FALSE(w.window.close());

        EXPECT_EQ(w.TekuciKlijent, 1);
        EXPECT_EQ(selected(w.ListaImena), QList<int> { 1 });
        EXPECT_EQ(w.EdImeIPrezime->text(), c.name);
        EXPECT_EQ(w.PageControl1->activePage(), c.pageAfter);
        EXPECT_EQ(
            focusIn(w), c.focusInName ? static_cast<QWidget*>(w.EdImeIPrezime) : static_cast<QWidget*>(w.ListaImena));
        // Hiding sends no close event, so the still modified client raises no further question.
        // The window is destroyed before the next round rewrites the clients file.
        window->hide();
        window.reset();
    }
}

// Through the real message box: Esc and the question's close box count as No
// and the window stays open, so that no unsaved work is lost; Yes closes it.
TEST_F(ExitGuard, EscOrTheQuestionsCloseBoxKeepsTheWindowOpen)
{
    controls::QtMessageBoxes real;
    folder.writeClients({ client("Ana"), modified("Bora") });
    window = std::make_unique<TBelvoraF>(folder.exeFolder(), real);
    // The window takes the boxes in its constructor, so the boxes can get their parent only
    // afterwards.
    real.setParentWidget(window.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MainWindowParts w = parts();

    // All cases share one window, so the answer that closes it must come last.
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool closes;
    } cases[] = {
        { "Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false },
        { "close box", [](QMessageBox* box) { box->close(); }, false },
        { "Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString asked;
        // Must exist before close() is called, since the real box blocks inside that call until
        // something answers it.
        const ModalDriver driver([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr) {
                ADD_FAILURE() << "not a message box";
                // Dismisses the unexpected dialog so that close() can return; the empty text then
                // fails the comparison with the question.
                modal->close();
                return;
            }
            asked = box->text();
            c.answer(box);
        });
        EXPECT_EQ(w.window.close(), c.closes);
        EXPECT_TRUE(driver.ran());
        EXPECT_EQ(asked, Pitanje);
        EXPECT_EQ(w.window.isVisible(), !c.closes);
        if (!c.closes) {
            EXPECT_EQ(w.TekuciKlijent, 1);
            EXPECT_EQ(w.ListaImena->count(), 2);
            EXPECT_EQ(w.ListaImena->record<TKlijent>(1).Izmenjen, 1);
        }
    }
    // Leaving with Yes saves nothing, so the stored record keeps the flag it was written with.
    EXPECT_EQ(folder.readClients()[1].Izmenjen, 1);
}

TEST_F(ExitGuard, ANewClientClosedAtOnceIsCaught)
{
    folder.writeClients({ client("Ana") });
    MainWindowParts w = start();
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);

    boxes.expectConfirm(Pitanje, Answer::No);
    EXPECT_FALSE(w.window.close());

    // The new client was appended after Ana and counts as modified before anything is typed.
    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 1 });
    EXPECT_EQ(w.PageControl1->activePage(), 0);
    EXPECT_EQ(focusIn(w), w.EdImeIPrezime);
    EXPECT_TRUE(w.UpisPromena->isEnabled());

    // Any answer but No lets the window close, and the new client is lost.
    boxes.expectConfirm(Pitanje, Answer::Other);
    EXPECT_TRUE(w.window.close());
    EXPECT_FALSE(w.window.isVisible());
    // Still the size of Ana's single record; the listing below shows that no visits file was made
    // for the abandoned client either.
    EXPECT_EQ(folder.fileSize("Klijenti.kln"), 4546);
    EXPECT_EQ(QDir(folder.baza()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "Klijenti.kln" });
}

TEST_F(ExitGuard, WithoutTheClientsFileANewClientIsCaughtAfterTheWarning)
{
    folder.makeBaza();
    // A directory under the file's name makes opening it fail, so the program runs without a
    // clients file.
    ASSERT_TRUE(QDir().mkdir(folder.file("Klijenti.kln")));
    boxes.expectWarning(fileErrorMessage(103, "Klijenti.kln"));
    boxes.expectWarning(notOpenMessage);
    MainWindowParts w = start();
    boxes.expectWarning(notOpenMessage);
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    ASSERT_TRUE(boxes.allSeen());

    // Showing the caught client warns first, then the question follows.
    boxes.expectWarning(notOpenMessage);
    boxes.expectConfirm(Pitanje, Answer::Yes);
    EXPECT_TRUE(w.window.close());

    EXPECT_FALSE(w.window.isVisible());
    // Skips the two warnings from the start and the one from adding the client, leaving just what
    // the close showed, in order.
    EXPECT_EQ(boxes.shown().mid(3), (QStringList { "W: " + notOpenMessage, "C: " + Pitanje }));
    EXPECT_TRUE(QFileInfo(folder.file("Klijenti.kln")).isDir());
}

} // namespace
} // namespace belvora::test

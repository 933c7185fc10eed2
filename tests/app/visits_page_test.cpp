// SPDX-License-Identifier: GPL-3.0-or-later
// The visits page through the real main window: new, edited and deleted
// visits, what the visit list selects and shows, the popup menu and its
// shortcuts. The visit editor is the real modal dialog, driven from a timer.
#include "app/PoseteJ.h"
#include "tests/app/app_fixture.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>

#include <functional>

namespace belvora::test {
namespace {

// Works the visits page of a real main window under a fixed clock and compares three things after
// each action: the visit list, the text shown beside it and the bytes of p1.kln. startWith()
// writes one client and its visits and then opens the window. withDialog() runs an action and
// hands the editor, if one comes up, to a lambda that must close it; its result tells whether an
// editor appeared. Answers and warnings are queued in `boxes` before the action, as the questions
// are asked while it runs.
const QString NisuUpisani = QStringLiteral("Podaci tekućeg korisnika nisu upisani.");
const QString BrisanjePoslednje = QStringLiteral("Brisanje poslednje posete?");
const QString BrisanjeSvih = QStringLiteral("Brisanje svih poseta?");
const QString P1 = QStringLiteral("p1.kln");

// The date is fixed at 5 March 2010, so the stamps expected below begin with "05.03.2010" unless a
// case brings its own date.
runtime::LocalDateTime at(int hour, int minute, int second = 0, int millisecond = 0)
{
    return { 2010, 3, 5, hour, minute, second, millisecond };
}

QByteArray bytesOf(const std::vector<TPoseta>& visits)
{
    // The records are stored as they lie in memory, so their raw bytes are what the file must
    // hold. The bytes are copied, and the result stays valid after the vector is gone; an empty
    // vector gives an empty array.
    return { reinterpret_cast<const char*>(visits.data()), static_cast<qsizetype>(visits.size() * sizeof(TPoseta)) };
}

void setClockTo(const runtime::LocalDateTime& time)
{
    // The time is captured by value, because the clock is read long after the caller's argument
    // has gone. It stands still until it is set again.
    runtime::setClock([time] { return time; });
}

class VisitsPage : public AppTest {
protected:
    // The three differ on purpose: a stamp with a time, one with a date alone and a text of two
    // lines, and one with a letter outside ASCII. Together they take 3 * 4108 = 12324 bytes.
    const std::vector<TPoseta> three = { visit("01.02.2020 10:00", "prva"), visit("02.02.2020", "druga\r\nposeta"),
        visit("03.02.2020 09:15", "treća") };

    void SetUp() override
    {
        AppTest::SetUp();
        // A new visit is therefore labelled "05.03.2010 14:07" unless a test sets another time.
        setClockTo(at(14, 7));
    }

    // One client owning p1.kln with the given visits.
    MainWindowParts startWith(const std::vector<TPoseta>& visits, TKlijent klijent = client("Ana Anić", "p1.kln"))
    {
        // Both files must be in place before start(), which loads them. p1.kln is written even
        // when the client passed in names no file; it then belongs to nobody and should stay as it
        // is.
        folder.writeClients({ klijent });
        folder.writeVisits(P1, visits);
        return start();
    }

    // Compares p1.kln with the expected records: labels and texts one by one,
    // then every byte, the NUL fill included.
    void expectStored(const std::vector<TPoseta>& expected) const
    {
        const std::vector<TPoseta> stored = folder.readVisits(P1);
        // This also guards the loop below: once the size matches, there are as many stored records
        // as expected ones, and expected[i] stays in range.
        ASSERT_EQ(folder.fileSize(P1), static_cast<qint64>(expected.size() * sizeof(TPoseta)));
        for (std::size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(text(stored[i].Vreme).toStdString(), text(expected[i].Vreme).toStdString()) << "record " << i;
            EXPECT_EQ(text(stored[i].Tekst).toStdString(), text(expected[i].Tekst).toStdString()) << "record " << i;
        }
        // Equal texts do not prove equal records, since units after the terminating NUL do not
        // show in them. The byte comparison catches leftovers of a longer, older text.
        EXPECT_TRUE(folder.readFile(P1) == bytesOf(expected)) << "the records differ beyond their texts";
    }

    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    static void save(VisitEditorParts& d) { click(d.SnimiB); }
    static void cancel(VisitEditorParts& d) { click(d.OtkaziB); }

    // Appends typed text to the visit text, Enter starting a new line.
    static void typeText(VisitEditorParts& d, const QStringList& lines)
    {
        // The cursor goes to the end first, so an existing text is kept and continued.
        d.TekstPosete->setFocus();
        d.TekstPosete->moveCursor(QTextCursor::End);
        // Enter is pressed between lines, not after the last. An empty first line thus gives a
        // bare Enter: { "", "dopuna" } after "druga" makes "druga\r\ndopuna".
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(d.TekstPosete, Qt::Key_Return);
            QTest::keyClicks(d.TekstPosete, lines[i]);
        }
    }

    void clickTab(int page) const
    {
        // A real click on the tab, where setActivePage() would switch by program. The difference
        // matters, as the newest visit is selected for the user's click alone.
        QTabBar* tabs = parts().PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
    }

    // Focus needs an active window.
    void activate() const
    {
        window->activateWindow();
        // A failed ASSERT leaves this helper and not the test that called it, so the test goes on
        // with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The right mouse button as the platform delivers it: a press, then the
    // context menu request.
    static void rightClick(QWidget* target, QPoint pos = QPoint(5, 5))
    {
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, pos);
        // A simulated mouse press does not bring the context menu request that a real one does, so
        // it is sent by hand, with the position in both widget and screen coordinates.
        QContextMenuEvent request(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &request);
    }

    static bool focus(QWidget* control)
    {
        // The window must be active for this to work, which is why callers run activate() first.
        // The result is false if the focus has not arrived when the wait ends.
        control->setFocus();
        return QTest::qWaitFor([control] { return control->hasFocus(); });
    }
};

// ---------------------------------------------------------------- new visit

TEST_F(VisitsPage, NewVisitSavedOnAClientWithoutVisitsIsWrittenAndSelected)
{
    MainWindowParts w = startWith({});
    w.PageControl1->setActivePage(1);
    ASSERT_EQ(folder.fileSize(P1), 0);
    // The click does not return until the editor has closed, so the lambda sees the page during
    // the edit and the lines after this see the outcome.
    const bool opened = withDialog([&] { click(w.NovaPosetaB); },
        [&](VisitEditorParts& d) {
            EXPECT_EQ(d.EdVremePosete->text(), "05.03.2010 14:07");
            EXPECT_EQ(d.TekstPosete->text(), "");
            // Over the middle of the main window.
            EXPECT_LE((d.dialog.geometry().center() - w.window.geometry().center()).manhattanLength(), 2);
            typeText(d, { "prvi red", "drugi red" });
            save(d);
        });
    ASSERT_TRUE(opened);
    EXPECT_EQ(folder.fileSize(P1), 4108);
    EXPECT_EQ(entries(w.ListaPoseta), QStringList { "05.03.2010 14:07" });
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 0 });
    EXPECT_EQ(w.NapomenaPosete->text(), "prvi red\r\ndrugi red");
    // The whole record: stamp, text with CR LF, every other unit 0.
    expectStored({ visit("05.03.2010 14:07", "prvi red\r\ndrugi red") });
}

TEST_F(VisitsPage, NewVisitIsAppendedAndOnlyTheFirstSelectedVisitIsDeselected)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    // A plain click selects one visit alone and Ctrl+click adds to it, which gives the two
    // selected visits needed here.
    clickEntry(w.ListaPoseta, 0);
    clickEntry(w.ListaPoseta, 1, Qt::ControlModifier);
    ASSERT_EQ(selected(w.ListaPoseta), (QList<int> { 0, 1 }));
    ASSERT_TRUE(withDialog([&] { click(w.NovaPosetaB); },
        [&](VisitEditorParts& d) {
            // The editor opens with its label selected, so these keys replace the stamp.
            QTest::keyClicks(d.EdVremePosete, "kontrola");
            typeText(d, { "nova" });
            save(d);
        }));
    EXPECT_EQ(
        entries(w.ListaPoseta), (QStringList { "01.02.2020 10:00", "02.02.2020", "03.02.2020 09:15", "kontrola" }));
    // Entry 0 was the lowest selected and is dropped, entry 1 stays, and the new visit is selected
    // at index 3.
    EXPECT_EQ(selected(w.ListaPoseta), (QList<int> { 1, 3 }));
    // With several visits selected the one with the lowest index is shown.
    EXPECT_EQ(w.NapomenaPosete->text(), "druga\r\nposeta");
    std::vector<TPoseta> expected = three;
    expected.push_back(visit("kontrola", "nova"));
    expectStored(expected);
}

TEST_F(VisitsPage, NewVisitCancelledOrClosedChangesNothing)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    // The whole file is kept as bytes, so that even a rewrite with the same texts but another fill
    // would be noticed.
    const QByteArray before = folder.readFile(P1);
    struct Case {
        const char* name;
        std::function<void()> select;
        std::function<void(VisitEditorParts&)> close;
        QList<int> selection;
        QString shown;
    };
    // The cases share one window, so each sets its own selection first. With 0 and 2 selected, a
    // saved new visit would leave 0 deselected; here both must come back, and "prva" with them.
    const Case cases[] = {
        { "nothing selected, Otkaži", [&] { w.ListaPoseta->deselectAll(); }, cancel, {}, "" },
        { "nothing selected, closed", [&] { w.ListaPoseta->deselectAll(); },
            [](VisitEditorParts& d) { d.dialog.close(); }, {}, "" },
        { "one selected, Otkaži", [&] { clickEntry(w.ListaPoseta, 1); }, cancel, { 1 }, "druga\r\nposeta" },
        { "two selected, closed",
            [&] {
                clickEntry(w.ListaPoseta, 2);
                clickEntry(w.ListaPoseta, 0, Qt::ControlModifier);
            },
            [](VisitEditorParts& d) { d.dialog.close(); }, { 0, 2 }, "prva" },
        // A visit deselected by Ctrl+click keeps its text shown until "Nova"
        // clears it.
        { "shown but deselected, Otkaži",
            [&] {
                clickEntry(w.ListaPoseta, 2);
                clickEntry(w.ListaPoseta, 2, Qt::ControlModifier);
            },
            cancel, {}, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        ASSERT_TRUE(withDialog([&] { click(w.NovaPosetaB); },
            [&](VisitEditorParts& d) {
                // The new entry is in the list while the editor is up.
                EXPECT_EQ(w.ListaPoseta->count(), 4);
                QTest::keyClicks(d.EdVremePosete, "odbaceno");
                typeText(d, { "odbacen tekst" });
                c.close(d);
            }));
        EXPECT_EQ(entries(w.ListaPoseta), (QStringList { "01.02.2020 10:00", "02.02.2020", "03.02.2020 09:15" }));
        EXPECT_EQ(selected(w.ListaPoseta), c.selection);
        EXPECT_EQ(w.NapomenaPosete->text(), c.shown);
        EXPECT_TRUE(folder.readFile(P1) == before) << "p1.kln changed";
    }
}

TEST_F(VisitsPage, NewVisitIsRefusedForAClientWithUnsavedChanges)
{
    TKlijent izmenjen = client("Ana Anić", "p1.kln");
    // The mark is set in the stored record, so the client already counts as unsaved when it is
    // loaded, without an edit in the window.
    izmenjen.Izmenjen = 1;
    MainWindowParts w = startWith({ visit("01.02.2020", "prva") }, izmenjen);
    w.PageControl1->setActivePage(1);
    boxes.expectWarning(NisuUpisani);
    // No editor is expected; `cancel` is passed to close one should it appear, so that the run
    // does not hang on it.
    EXPECT_FALSE(withDialog([&] { click(w.NovaPosetaB); }, cancel));
    EXPECT_EQ(entries(w.ListaPoseta), QStringList { "01.02.2020" });
    EXPECT_EQ(folder.fileSize(P1), 4108);
}

TEST_F(VisitsPage, NewVisitIsRefusedOnceTheClientIsEdited)
{
    MainWindowParts w = startWith({});
    // Typing marks the client as changed in memory alone. The record on disk still has Izmenjen 0,
    // so the refusal must go by the memory.
    QTest::keyClicks(w.EdImeIPrezime, "x");
    w.PageControl1->setActivePage(1);
    boxes.expectWarning(NisuUpisani);
    EXPECT_FALSE(withDialog([&] { click(w.NovaPosetaB); }, cancel));
    EXPECT_EQ(w.ListaPoseta->count(), 0);
    EXPECT_EQ(folder.fileSize(P1), 0);
}

TEST_F(VisitsPage, NewVisitWithoutClientsDoesNothing)
{
    // Started without startWith(), so the test writes no client. No warning is queued either:
    // without a current client the button does nothing and says nothing.
    MainWindowParts w = start();
    w.PageControl1->setActivePage(1);
    EXPECT_FALSE(withDialog([&] { click(w.NovaPosetaB); }, cancel));
    EXPECT_EQ(w.ListaPoseta->count(), 0);
}

TEST_F(VisitsPage, NewVisitThatCannotBeWrittenStaysInTheList)
{
    // A client whose visits file failed to be created at its save.
    MainWindowParts w = startWith({}, client("Ana Anić"));
    w.PageControl1->setActivePage(1);
    // The client has no file name, so the message carries an empty one. It comes after the save,
    // when the visit is already in the list, and the entry is not taken back.
    boxes.expectWarning(fileErrorMessage(103, ""));
    ASSERT_TRUE(withDialog([&] { click(w.NovaPosetaB); },
        [&](VisitEditorParts& d) {
            typeText(d, { "nezapisana" });
            save(d);
        }));
    EXPECT_EQ(entries(w.ListaPoseta), QStringList { "05.03.2010 14:07" });
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 0 });
    EXPECT_EQ(w.NapomenaPosete->text(), "nezapisana");
    // The p1.kln made by startWith() is not this client's, so the failed write must not end up
    // there.
    EXPECT_EQ(folder.fileSize(P1), 0);
}

// ---------------------------------------------------------------- editing

TEST_F(VisitsPage, EditingTheOnlySelectedVisitStoresItAndKeepsItsTextShown)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    clickEntry(w.ListaPoseta, 1);
    ASSERT_TRUE(withDialog([&] { click(w.IzmeneB); },
        [&](VisitEditorParts& d) {
            EXPECT_EQ(d.EdVremePosete->text(), "02.02.2020");
            EXPECT_EQ(d.TekstPosete->text(), "druga\r\nposeta");
            QTest::keyClicks(d.EdVremePosete, "kontrola");
            // The empty first line presses Enter straight after the stored text, which puts
            // "dopuna" on a line of its own.
            typeText(d, { "", "dopuna" });
            save(d);
        }));
    EXPECT_EQ(entries(w.ListaPoseta), (QStringList { "01.02.2020 10:00", "kontrola", "03.02.2020 09:15" }));
    // A saved edit deselects the visit it worked on. The text stays on view all the same, already
    // in its new form.
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> {});
    EXPECT_EQ(w.NapomenaPosete->text(), "druga\r\nposeta\r\ndopuna");
    // The record is overwritten in its place: the ones before and after it must be the same to the
    // byte, and the file must not grow.
    expectStored({ three[0], visit("kontrola", "druga\r\nposeta\r\ndopuna"), three[2] });
}

TEST_F(VisitsPage, EditingTakesTheFirstSelectedVisitAndLeavesTheOthersSelected)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    // Clicked in the order 2, 0, to show that "first" means the lowest index and not the visit
    // clicked first.
    clickEntry(w.ListaPoseta, 2);
    clickEntry(w.ListaPoseta, 0, Qt::ControlModifier);
    ASSERT_TRUE(withDialog([&] { click(w.IzmeneB); },
        [&](VisitEditorParts& d) {
            EXPECT_EQ(d.EdVremePosete->text(), "01.02.2020 10:00");
            d.TekstPosete->setFocus();
            d.TekstPosete->selectAll();
            QTest::keyClicks(d.TekstPosete, "zamena");
            save(d);
        }));
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 2 });
    // Entry 0 was edited and deselected, so the one still selected, entry 2, is now the lowest and
    // its text replaces the edited one.
    EXPECT_EQ(w.NapomenaPosete->text(), "treća");
    expectStored({ visit("01.02.2020 10:00", "zamena"), three[1], three[2] });
}

TEST_F(VisitsPage, EditingWithNothingSelectedTakesTheLastVisit)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    // Page 1 was brought up by the program, which selects nothing. A click on the tab would have
    // selected the last visit and hidden the case tested here.
    ASSERT_FALSE(w.ListaPoseta->hasSelection());
    ASSERT_TRUE(withDialog([&] { click(w.IzmeneB); },
        [&](VisitEditorParts& d) {
            EXPECT_EQ(d.EdVremePosete->text(), "03.02.2020 09:15");
            EXPECT_EQ(d.TekstPosete->text(), "treća");
            QTest::keyClicks(d.EdVremePosete, "poslednja");
            save(d);
        }));
    EXPECT_EQ(entries(w.ListaPoseta), (QStringList { "01.02.2020 10:00", "02.02.2020", "poslednja" }));
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> {});
    EXPECT_EQ(w.NapomenaPosete->text(), "treća");
    expectStored({ three[0], three[1], visit("poslednja", "treća") });
}

TEST_F(VisitsPage, EditingCancelledOrClosedLeavesTheLastVisitSelectedAndTheFileAlone)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    const QByteArray before = folder.readFile(P1);
    const std::pair<const char*, std::function<void(VisitEditorParts&)>> outcomes[] = {
        { "Otkaži", cancel },
        { "closed", [](VisitEditorParts& d) { d.dialog.close(); } },
    };
    for (const auto& [name, close] : outcomes) {
        SCOPED_TRACE(name);
        // The first outcome leaves the last visit selected, so the second would otherwise not
        // start with nothing selected.
        w.ListaPoseta->deselectAll();
        ASSERT_TRUE(withDialog([&] { click(w.IzmeneB); },
            [&](VisitEditorParts& d) {
                QTest::keyClicks(d.EdVremePosete, "odbaceno");
                typeText(d, { "odbaceno" });
                close(d);
            }));
        EXPECT_EQ(entries(w.ListaPoseta), (QStringList { "01.02.2020 10:00", "02.02.2020", "03.02.2020 09:15" }));
        // This is where a cancelled edit differs from a saved one: the last visit, picked because
        // none was selected, stays selected here, while a save deselects it.
        EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 2 });
        EXPECT_EQ(w.NapomenaPosete->text(), "treća");
        EXPECT_TRUE(folder.readFile(P1) == before) << "p1.kln changed";
    }
}

TEST_F(VisitsPage, EditingAnEmptyListDoesNothing)
{
    MainWindowParts w = startWith({});
    w.PageControl1->setActivePage(1);
    // With nothing selected the last visit would be taken, but an empty list has none, so the
    // editor does not open.
    EXPECT_FALSE(withDialog([&] { click(w.IzmeneB); }, cancel));
    EXPECT_EQ(w.ListaPoseta->count(), 0);
}

TEST_F(VisitsPage, EditingIgnoresTheClientsUnsavedChanges)
{
    TKlijent izmenjen = client("Ana Anić", "p1.kln");
    izmenjen.Izmenjen = 1;
    MainWindowParts w = startWith(three, izmenjen);
    w.PageControl1->setActivePage(1);
    // The same unsaved mark stops a new visit with a warning. An edit opens without one and is
    // written to the file.
    ASSERT_TRUE(withDialog([&] { click(w.IzmeneB); },
        [&](VisitEditorParts& d) {
            QTest::keyClicks(d.EdVremePosete, "izmenjena");
            save(d);
        }));
    EXPECT_EQ(text(folder.readVisits(P1).at(2).Vreme), "izmenjena");
}

TEST_F(VisitsPage, EditingOnlyTheLabelKeepsTheTextAsStored)
{
    // No-break space, tab, blank line and leading spaces are what a text control could change on
    // the way through. The byte comparison at the end would show any of them altered.
    const QString tekst = QStringLiteral("cena:\u00a01.500\tdin\r\n\r\n  uvučeno");
    MainWindowParts w = startWith({ visit("01.02.2020", tekst) });
    w.PageControl1->setActivePage(1);
    ASSERT_TRUE(withDialog([&] { click(w.IzmeneB); },
        [&](VisitEditorParts& d) {
            QTest::keyClicks(d.EdVremePosete, "nova labela");
            save(d);
        }));
    expectStored({ visit("nova labela", tekst) });
}

TEST_F(VisitsPage, ALabelLongerThanItsFieldIsNeverWrittenPastIt)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    clickEntry(w.ListaPoseta, 1);
    // 60 units go into a field that holds 52, so eight would run over into the data behind it if
    // they were not stopped.
    const QString dugo = QString(60, u'x');
    ASSERT_TRUE(withDialog([&] { click(w.IzmeneB); },
        [&](VisitEditorParts& d) {
            QTest::keyClicks(d.EdVremePosete, dugo);
            save(d);
        }));
    const std::vector<TPoseta> stored = folder.readVisits(P1);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(text(stored[1].Tekst), "druga\r\nposeta");
    // Cut at the field's width, or refused: either way within the field.
    const QString label = text(stored[1].Vreme);
    // With the text of the same record and all 4108 bytes of the record before it intact, both
    // outcomes keep the label inside its field, and so both are accepted.
    EXPECT_TRUE(label == dugo.left(52) || label == "02.02.2020") << label.toStdString();
    EXPECT_TRUE(folder.readFile(P1).left(4108) == bytesOf({ three[0] })) << "the first record changed";
}

// ---------------------------------------------------------------- deleting

TEST_F(VisitsPage, DeletingTakesTheNewestOrAllVisitsWhateverIsSelected)
{
    struct Case {
        const char* name;
        QList<int> select; // clicked, the first alone, the rest with Ctrl
        std::vector<Answer> answers;
        qint64 fileSize;
        QList<int> selection;
        QString shown;
    };
    // The sizes are whole records: 12324 is three, 8216 two and 0 none. Yes to the first question
    // takes the newest visit; any other answer leads to the second question, where Yes takes them
    // all. The selection does not choose the victim: with entry 1 selected, entry 2 goes, and
    // entry 1 is merely deselected.
    const Case cases[] = {
        { "second selected, Yes", { 1 }, { Answer::Yes }, 8216, {}, "" },
        { "second selected, No then Yes", { 1 }, { Answer::No, Answer::Yes }, 0, {}, "" },
        { "second selected, No twice", { 1 }, { Answer::No, Answer::No }, 12324, { 1 }, "druga\r\nposeta" },
        { "first two selected, Yes", { 0, 1 }, { Answer::Yes }, 8216, { 1 }, "druga\r\nposeta" },
        { "newest selected, Yes", { 2 }, { Answer::Yes }, 8216, {}, "" },
        { "nothing selected, Yes", {}, { Answer::Yes }, 8216, {}, "" },
        { "a box closed otherwise counts as No", { 1 }, { Answer::Other, Answer::Other }, 12324, { 1 },
            "druga\r\nposeta" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowParts w = startWith(three);
        w.PageControl1->setActivePage(1);
        activate();
        for (qsizetype i = 0; i < c.select.size(); ++i)
            clickEntry(w.ListaPoseta, c.select[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        // Del is a shortcut that acts from the list, so the list must have the focus before the
        // key is sent.
        ASSERT_TRUE(focus(w.ListaPoseta));
        boxes.expectConfirm(BrisanjePoslednje, c.answers[0]);
        // The second question is scripted just for the cases that reach it. After a Yes to the
        // first it is not asked, and a queued answer would be left unseen.
        if (c.answers.size() > 1)
            boxes.expectConfirm(BrisanjeSvih, c.answers[1]);
        QTest::keyClick(w.ListaPoseta, Qt::Key_Delete);
        EXPECT_TRUE(boxes.allSeen());

        // The file size gives the number of visits that remain, 8216 / 4108 = 2, and the same
        // number cuts the expected labels and records.
        const auto kept = static_cast<qsizetype>(c.fileSize / 4108);
        EXPECT_EQ(folder.fileSize(P1), c.fileSize);
        EXPECT_EQ(
            entries(w.ListaPoseta), (QStringList { "01.02.2020 10:00", "02.02.2020", "03.02.2020 09:15" }.first(kept)));
        expectStored({ three.begin(), three.begin() + kept });
        EXPECT_EQ(selected(w.ListaPoseta), c.selection);
        EXPECT_EQ(w.NapomenaPosete->text(), c.shown);
        // The file and the client's hold on it remain.
        EXPECT_TRUE(folder.exists(P1));
        EXPECT_EQ(text(w.ListaImena->record<TKlijent>(0).FajlPoseta), P1);
        window->hide();
        window.reset();
    }
}

TEST_F(VisitsPage, DeletingAsksEvenWhenThereIsNothingToDelete)
{
    MainWindowParts w = startWith({});
    w.PageControl1->setActivePage(1);
    // The first click goes through to "all" and the second to "newest", so both kinds of delete
    // run on an empty file, and neither may fail or change it.
    boxes.expectConfirm(BrisanjePoslednje, Answer::No);
    boxes.expectConfirm(BrisanjeSvih, Answer::Yes);
    click(w.BrisanjeB);
    boxes.expectConfirm(BrisanjePoslednje, Answer::Yes);
    click(w.BrisanjeB);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(w.ListaPoseta->count(), 0);
    EXPECT_EQ(folder.fileSize(P1), 0);
}

// The two questions through the real message boxes: Esc and the close box
// count as No, so that nothing is deleted.
TEST_F(VisitsPage, DeletingAnsweredWithEscOrTheCloseBoxDeletesNothing)
{
    const struct {
        const char* name;
        std::function<void(QMessageBox*)> first;
        std::function<void(QMessageBox*)> second;
    } cases[] = {
        { "Esc, then the close box", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
            [](QMessageBox* box) { box->close(); } },
        { "the close box, then Esc", [](QMessageBox* box) { box->close(); },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is given this local object, so it has to be reset before the end of the loop
        // body destroys it.
        controls::QtMessageBoxes real;
        folder.writeClients({ client("Ana Anić", "p1.kln") });
        folder.writeVisits(P1, three);
        window = std::make_unique<TBelvoraF>(folder.exeFolder(), real);
        // Set in a second step, because the boxes are needed to make the window and the window is
        // needed as their parent.
        real.setParentWidget(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        parts().PageControl1->setActivePage(1);

        QStringList asked;
        // Declared outside the first callback because it has to outlive it: the second question
        // opens after that callback has closed the first box and returned.
        std::unique_ptr<ModalDriver> second;
        const ModalDriver first([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            asked << box->text();
            // The second driver is made before the first box is closed. The next question follows
            // at once inside the same click, and without a driver waiting for it the test would
            // hang.
            second = std::make_unique<ModalDriver>([&](QWidget* next) {
                auto* box2 = qobject_cast<QMessageBox*>(next);
                ASSERT_NE(box2, nullptr);
                asked << box2->text();
                c.second(box2);
            });
            c.first(box);
        });
        click(parts().BrisanjeB);

        // Both questions must have come, in this order. A box that failed its cast adds no text,
        // so it shows up here as well.
        EXPECT_EQ(asked, (QStringList { BrisanjePoslednje, BrisanjeSvih }));
        EXPECT_EQ(parts().ListaPoseta->count(), 3);
        expectStored(three);
        window->hide();
        window.reset();
    }
}

// With the scripted boxes: any answer but Yes counts as No.
TEST_F(VisitsPage, DeletingAnsweredWithNeitherYesNorNoDeletesNothing)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    // The first answer is not Yes, so the second question has to be scripted too.
    boxes.expectConfirm(BrisanjePoslednje, Answer::Other);
    boxes.expectConfirm(BrisanjeSvih, Answer::Other);
    click(w.BrisanjeB);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(w.ListaPoseta->count(), 3);
    expectStored(three);
}

TEST_F(VisitsPage, TheVisitEditorOpensAtTheCentreOfTheWindow)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    // Starts far off, at a distance of 200, so the check at the end fails if the lambda did not
    // run and set it.
    QPoint off(100, 100);
    EXPECT_TRUE(withDialog([&] { click(w.IzmeneB); },
        [&](VisitEditorParts& d) {
            // The frames are compared, title bars included. The one pixel allowed below covers
            // centres that fall between two pixels.
            off = d.dialog.frameGeometry().center() - w.window.frameGeometry().center();
            cancel(d);
        }));
    EXPECT_LE(off.manhattanLength(), 1) << off.x() << "," << off.y();
}

// ---------------------------------------------------------------- selection and display

TEST_F(VisitsPage, TheUserBringingTheVisitsPageUpSelectsTheNewestVisit)
{
    std::vector<TPoseta> many;
    // Twelve visits are made, "01.01.2021" to "12.01.2021", the day padded to two digits. They
    // must be more than the list can show at once, or it would have nothing to scroll.
    for (int i = 1; i <= 12; ++i)
        many.push_back(
            visit(QStringLiteral("%1.01.2021").arg(i, 2, 10, QChar(u'0')), QStringLiteral("tekst %1").arg(i)));
    MainWindowParts w = startWith(many);
    ASSERT_EQ(w.ListaPoseta->count(), 12);
    clickTab(1);
    ASSERT_EQ(w.PageControl1->activePage(), 1);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 11 });
    EXPECT_EQ(w.NapomenaPosete->text(), "tekst 12");
    // More visits than fit: the list is scrolled as far as it goes and the
    // newest shows on the bottom row.
    const QRect last = entryRect(*w.ListaPoseta, 11);
    EXPECT_TRUE(w.ListaPoseta->viewport()->rect().contains(last)) << "newest not in view";
    EXPECT_GT(topEntry(*w.ListaPoseta), 0);
    // The row below the newest would not fit. If the newest ended at 95 with rows 16 high in a
    // view of 100, the next would end at 111, so the newest is on the bottom row.
    EXPECT_GT(last.bottom() + last.height(), w.ListaPoseta->viewport()->height()) << "newest not on the bottom row";
}

TEST_F(VisitsPage, BringingTheVisitsPageUpKeepsAnExistingSelection)
{
    MainWindowParts w = startWith(three);
    clickTab(1);
    // The tab click has already selected the newest visit, so another is chosen here. Going away
    // and back would otherwise give the same result with or without a kept selection.
    clickEntry(w.ListaPoseta, 0);
    ASSERT_EQ(w.NapomenaPosete->text(), "prva");
    clickTab(0);
    clickTab(1);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 0 });
    EXPECT_EQ(w.NapomenaPosete->text(), "prva");
}

TEST_F(VisitsPage, OnlyTheUserBringingUpTheVisitsPageSelects)
{
    MainWindowParts w = startWith(three);
    // Another page brought up by the user.
    clickTab(2);
    ASSERT_EQ(w.PageControl1->activePage(), 2);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> {});
    // The visits page brought up by the program.
    w.PageControl1->setActivePage(1);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> {});
    EXPECT_EQ(w.NapomenaPosete->text(), "");
}

TEST_F(VisitsPage, BringingUpTheVisitsPageWithoutVisitsSelectsNothing)
{
    MainWindowParts w = startWith({});
    clickTab(1);
    EXPECT_EQ(w.PageControl1->activePage(), 1);
    EXPECT_EQ(w.NapomenaPosete->text(), "");
}

TEST_F(VisitsPage, TabIntoTheListSelectsTheNewestWhenNoneIsSelected)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<int> selection;
    };
    const Case cases[] = {
        { "Tab", Qt::Key_Tab, Qt::NoModifier, { 2 } },
        { "Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, { 2 } },
        { "Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, { 2 } },
        { "another key", Qt::Key_Shift, Qt::NoModifier, {} },
    };
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.ListaPoseta->deselectAll();
        // deselectAll() leaves the last text on view. It is emptied by hand, so that a text found
        // afterwards was put there by the key.
        w.NapomenaPosete->setText(QString());
        // The release alone is sent, because that is what the list gets when Tab moves the focus
        // into it: the press went to the control that had the focus before.
        QTest::keyRelease(w.ListaPoseta, c.key, c.modifiers);
        EXPECT_EQ(selected(w.ListaPoseta), c.selection);
        EXPECT_EQ(w.NapomenaPosete->text(), c.selection.isEmpty() ? "" : "treća");
    }
    // With a visit selected, Tab changes nothing.
    clickEntry(w.ListaPoseta, 0);
    QTest::keyRelease(w.ListaPoseta, Qt::Key_Tab);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 0 });
    EXPECT_EQ(w.NapomenaPosete->text(), "prva");

    // From the keyboard: Shift+Tab is pressed on "Nova", which gives the list
    // the focus, and released in the list.
    w.ListaPoseta->deselectAll();
    activate();
    ASSERT_TRUE(focus(w.NovaPosetaB));
    QTest::keyPress(w.NovaPosetaB, Qt::Key_Backtab, Qt::ShiftModifier);
    // The press must have moved the focus into the list, or the release that follows would not be
    // the one a user causes.
    ASSERT_EQ(QApplication::focusWidget(), w.ListaPoseta);
    QTest::keyRelease(w.ListaPoseta, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 2 });
    EXPECT_EQ(w.NapomenaPosete->text(), "treća");
}

TEST_F(VisitsPage, TheFirstSelectedVisitIsShownAndADeselectedOneStaysShown)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    clickEntry(w.ListaPoseta, 2);
    EXPECT_EQ(w.NapomenaPosete->text(), "treća");
    // Visits 1 and 2 are now both selected, and the lower one is shown although 2 was clicked
    // first. Taking 1 out again brings back 2.
    clickEntry(w.ListaPoseta, 1, Qt::ControlModifier);
    EXPECT_EQ(w.NapomenaPosete->text(), "druga\r\nposeta");
    clickEntry(w.ListaPoseta, 1, Qt::ControlModifier);
    EXPECT_EQ(w.NapomenaPosete->text(), "treća");
    // Deselecting the only selected visit leaves its text shown.
    clickEntry(w.ListaPoseta, 2, Qt::ControlModifier);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> {});
    EXPECT_EQ(w.NapomenaPosete->text(), "treća");
    // A keyboard move shows the visit it lands on.
    activate();
    clickEntry(w.ListaPoseta, 0);
    // The arrow moves the selection from 0 to 1 instead of extending it, and the shown text
    // follows it as it does for a click.
    QTest::keyClick(w.ListaPoseta, Qt::Key_Down);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 1 });
    EXPECT_EQ(w.NapomenaPosete->text(), "druga\r\nposeta");
    EXPECT_TRUE(w.NapomenaPosete->isReadOnly());
}

TEST_F(VisitsPage, ShowingAnotherClientReloadsTheVisits)
{
    folder.writeClients({ client("Ana", "p1.kln"), client("Bora", "p2.kln"), client("Ceca") });
    folder.writeVisits(P1, three);
    folder.writeVisits("p2.kln", { visit("10.10.2010", "borina") });
    MainWindowParts w = start();
    clickTab(1);
    ASSERT_EQ(w.NapomenaPosete->text(), "treća");
    // The visits page is already up when the client changes, so nobody brings it up and the newest
    // visit of the new client is not selected. The old text has to go too.
    clickEntry(w.ListaImena, 1);
    EXPECT_EQ(entries(w.ListaPoseta), QStringList { "10.10.2010" });
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> {});
    EXPECT_EQ(w.NapomenaPosete->text(), "");
    clickEntry(w.ListaImena, 2);
    // Ceca has no visits file, so the list is emptied and does not keep the entry of the client
    // before her.
    EXPECT_EQ(w.ListaPoseta->count(), 0);
}

// ---------------------------------------------------------------- popup menu and shortcuts

TEST_F(VisitsPage, ShortcutsActOnlyFromTheListAndTheThreeButtons)
{
    MainWindowParts w = startWith(three);
    struct Target {
        QWidget* control;
        int page;
        bool acts;
    };
    // The text box beside the list is on the same page and still must not act: the keys work from
    // the control that has the focus, not from the page.
    const Target targets[] = {
        { w.ListaPoseta, 1, true },
        { w.NovaPosetaB, 1, true },
        { w.IzmeneB, 1, true },
        { w.BrisanjeB, 1, true },
        { w.NapomenaPosete, 1, false },
        { w.ListaImena, 1, false },
        { w.EdImeIPrezime, 0, false },
    };
    for (const Target& t : targets) {
        for (Qt::Key key : { Qt::Key_Insert, Qt::Key_Backspace, Qt::Key_Delete }) {
            SCOPED_TRACE(t.control->objectName().toStdString() + " key " + std::to_string(key));
            // The page of the control has to be up first, since a hidden control cannot take the
            // focus.
            w.PageControl1->setActivePage(t.page);
            activate();
            ASSERT_TRUE(focus(t.control));
            // The client's name field takes Backspace and Del as edits: put
            // the cursor where they have nothing to delete.
            if (t.control == w.EdImeIPrezime)
                w.EdImeIPrezime->setCursorPosition(
                    key == Qt::Key_Backspace ? 0 : static_cast<int>(w.EdImeIPrezime->text().size()));
            const bool asks = t.acts && key == Qt::Key_Delete;
            // Del asks twice when the first answer is No. From the other controls no question is
            // expected, so none is scripted there.
            if (asks) {
                boxes.expectConfirm(BrisanjePoslednje, Answer::No);
                boxes.expectConfirm(BrisanjeSvih, Answer::No);
            }
            QString label;
            const bool opened = withDialog([&] { QTest::keyClick(t.control, key); },
                [&](VisitEditorParts& d) {
                    label = d.EdVremePosete->text();
                    cancel(d);
                });
            EXPECT_TRUE(boxes.allSeen());
            // Ins and Backspace open the editor; Del asks through the boxes instead and opens
            // none.
            EXPECT_EQ(opened, t.acts && key != Qt::Key_Delete);
            if (opened) {
                // The label tells which action ran: the clock's stamp belongs to a new visit, and
                // "03.02.2020 09:15" is the last stored one opened for editing. Both are
                // cancelled, so the count stays at 3.
                EXPECT_EQ(label, key == Qt::Key_Insert ? "05.03.2010 14:07" : "03.02.2020 09:15");
            }
            EXPECT_EQ(w.ListaPoseta->count(), 3);
        }
    }
    EXPECT_EQ(w.EdImeIPrezime->text(), "Ana Anić");
    EXPECT_EQ(folder.fileSize(P1), 3 * 4108);
}

TEST_F(VisitsPage, TheRightButtonOpensThePopupMenu)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    activate();
    clickEntry(w.ListaPoseta, 1);
    for (QWidget* control : { static_cast<QWidget*>(w.ListaPoseta), static_cast<QWidget*>(w.NovaPosetaB),
             static_cast<QWidget*>(w.IzmeneB), static_cast<QWidget*>(w.BrisanjeB) }) {
        SCOPED_TRACE(control->objectName().toStdString());
        ASSERT_FALSE(w.PMeniPosete->isVisible());
        // The list scrolls, so the mouse reaches the viewport inside it and not the list itself.
        // The buttons take the mouse directly.
        QWidget* target = control == w.ListaPoseta ? w.ListaPoseta->viewport() : control;
        rightClick(target, QPoint(20, 5));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.PMeniPosete->isVisible(); }));
        // At the mouse.
        EXPECT_EQ(w.PMeniPosete->pos(), target->mapToGlobal(QPoint(20, 5)));
        // The menu must be gone before the next control is tried, or its visibility would prove
        // nothing about that control.
        w.PMeniPosete->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.PMeniPosete->isVisible(); }));
    }
    // Opening the menu changes nothing by itself.
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 1 });
    EXPECT_EQ(w.ListaPoseta->count(), 3);
}

// While the menu is open the keyboard belongs to it: Ins, Backspace and Del
// choose nothing there and run no action behind it.
TEST_F(VisitsPage, ShortcutsDoNothingWhileTheMenuIsOpen)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    for (Qt::Key key : { Qt::Key_Insert, Qt::Key_Backspace, Qt::Key_Delete }) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        // Closes the menu left open by the key before, so that the list can take the focus again.
        // In the first round it is not open yet.
        w.PMeniPosete->close();
        activate();
        ASSERT_TRUE(focus(w.ListaPoseta));
        rightClick(w.ListaPoseta->viewport());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.PMeniPosete->isVisible(); }));
        // The key is sent to the open menu, as it would be for a user. Both signs of an action are
        // checked: no editor here and no message box below.
        EXPECT_FALSE(withDialog([&] { QTest::keyClick(w.PMeniPosete, key); }, cancel));
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().join(" | ").toStdString();
    }
    w.PMeniPosete->close();
    EXPECT_EQ(w.ListaPoseta->count(), 3);
    EXPECT_EQ(folder.fileSize(P1), 3 * 4108);
}

TEST_F(VisitsPage, TheMenuItemsRunTheVisitActions)
{
    MainWindowParts w = startWith(three);
    w.PageControl1->setActivePage(1);
    activate();
    const auto choose = [&](QAction* item) {
        rightClick(w.ListaPoseta->viewport());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.PMeniPosete->isVisible(); }));
        // The item is clicked at the middle of its own rectangle, so this works only once the menu
        // is on screen, which the wait above makes sure of.
        QTest::mouseClick(w.PMeniPosete, Qt::LeftButton, Qt::NoModifier, w.PMeniPosete->actionGeometry(item).center());
    };
    EXPECT_EQ(w.NovaM->text(), "Nova");
    EXPECT_EQ(w.IzmeneM->text(), "Izmene");
    EXPECT_EQ(w.BrisanjeM->text(), "Brisanje");

    // The menu is opened and the item chosen inside withDialog(), because the editor comes up from
    // that click and has to be answered before it returns.
    ASSERT_TRUE(withDialog([&] { choose(w.NovaM); },
        [&](VisitEditorParts& d) {
            EXPECT_EQ(d.EdVremePosete->text(), "05.03.2010 14:07");
            typeText(d, { "iz menija" });
            save(d);
        }));
    EXPECT_FALSE(w.PMeniPosete->isVisible());
    EXPECT_EQ(folder.fileSize(P1), 4 * 4108);
    // The new visit is the one selected, so "Izmene" below opens it, as its text "iz menija"
    // confirms.
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 3 });

    ASSERT_TRUE(withDialog([&] { choose(w.IzmeneM); },
        [&](VisitEditorParts& d) {
            EXPECT_EQ(d.TekstPosete->text(), "iz menija");
            QTest::keyClicks(d.EdVremePosete, "preimenovana");
            save(d);
        }));
    EXPECT_EQ(w.ListaPoseta->entryText(3), "preimenovana");
    EXPECT_EQ(text(folder.readVisits(P1).at(3).Vreme), "preimenovana");

    // The added visit is the newest, so Yes to the first question takes it and the three original
    // ones remain.
    boxes.expectConfirm(BrisanjePoslednje, Answer::Yes);
    choose(w.BrisanjeM);
    EXPECT_TRUE(boxes.allSeen());
    EXPECT_EQ(folder.fileSize(P1), 3 * 4108);
    EXPECT_EQ(w.ListaPoseta->count(), 3);
}

// ---------------------------------------------------------------- stamps

class Stamp : public VisitsPage { };

TEST_F(Stamp, NewVisitIsLabelledWithTheCurrentDateAndTime)
{
    struct Case {
        runtime::LocalDateTime time;
        const char* label;
    };
    // The time is left out when hour, minute and second are all 0; milliseconds do not count, so
    // 0:00:00.999 still gives the date alone, but one second later "00:00" appears. Seconds are
    // cut and not rounded: 23:59:59 gives "23:59".
    const Case cases[] = {
        { at(14, 7), "05.03.2010 14:07" },
        { at(0, 0, 0), "05.03.2010" },
        { at(0, 0, 0, 999), "05.03.2010" },
        { at(0, 0, 1), "05.03.2010 00:00" },
        { at(0, 0, 30), "05.03.2010 00:00" },
        { at(0, 0, 59), "05.03.2010 00:00" },
        { at(9, 5, 42), "05.03.2010 09:05" },
        { at(23, 59, 59), "05.03.2010 23:59" },
        { { 2009, 12, 31, 12, 0, 0, 0 }, "31.12.2009 12:00" },
    };
    MainWindowParts w = startWith({});
    w.PageControl1->setActivePage(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Set while the window is already open, so the stamp has to be taken at each click and not
        // once at the start.
        setClockTo(c.time);
        QString label;
        QString entry;
        ASSERT_TRUE(withDialog([&] { click(w.NovaPosetaB); },
            [&](VisitEditorParts& d) {
                label = d.EdVremePosete->text();
                // The new visit is the last entry while the editor is up, and it must carry the
                // same stamp as the editor's label.
                entry = w.ListaPoseta->entryText(w.ListaPoseta->count() - 1);
                cancel(d);
            }));
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(entry, c.label);
    }
    EXPECT_EQ(w.ListaPoseta->count(), 0);
}

// The window sets its own date and time pictures and keeps the locale's
// separators: a time separator of '.' (Finnish) shows in the stamp.
TEST_F(Stamp, KeepsTheLocalesTimeSeparator)
{
    runtime::DateTimeFormats finnish;
    finnish.shortDate = u"d/M/yyyy";
    finnish.longTime = u"H:mm:ss";
    finnish.dateSeparator = u'-';
    finnish.timeSeparator = u'.';
    // Has to come before the window is made, since the window puts its own pictures into these
    // formats.
    runtime::setFormats(finnish);
    MainWindowParts w = startWith({});
    w.PageControl1->setActivePage(1);
    QString label;
    ASSERT_TRUE(withDialog([&] { click(w.NovaPosetaB); },
        [&](VisitEditorParts& d) {
            label = d.EdVremePosete->text();
            cancel(d);
        }));
    // The time separator comes from the locale, but "d/M/yyyy" and "H:mm:ss" are not used: the day
    // and month have two digits and the seconds are missing. The dots in the date are not its
    // separator, which is '-' here and is still '-' afterwards.
    EXPECT_EQ(label, "05.03.2010 14.07");
    EXPECT_EQ(runtime::formats().dateSeparator, u'-');
}

} // namespace
} // namespace belvora::test

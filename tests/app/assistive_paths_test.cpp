// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology gets of the window and what it does there,
// through QAccessible as a screen reader's bridge reaches it: the roles of
// the containers, the entry a list's focus is on, and every act (a row
// selected, an item toggled or pressed, a text set, a tab pressed, a key)
// as the user's own, under the same guards as a click or a key.
#include "tests/app/app_fixture.h"

#include <QAccessible>
#include <QStackedWidget>

#include <algorithm>
#include <vector>

namespace belvora::test {
namespace {

QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Runs an accessible's action, as a screen reader would.
void act(QAccessibleInterface* iface, const QString& action)
{
    QAccessibleActionInterface* actions = iface != nullptr ? iface->actionInterface() : nullptr;
    if (actions == nullptr) {
        ADD_FAILURE() << "no action interface";
        return;
    }
    actions->doAction(action);
}

class AssistivePaths : public AppTest {
protected:
    // Ana (visits file p1.kln, two visits, phone "111") and Bora (p2.kln,
    // none).
    MainWindowParts startTwo()
    {
        folder.writeClients({ client("Ana", "p1.kln", "111"), client("Bora", "p2.kln") });
        folder.writeVisits("p1.kln", { visit("01.02.2024 10:00", "prva"), visit("02.02.2024 11:00", "druga") });
        folder.writeVisits("p2.kln", {});
        return start();
    }

    // The page tab of the page control named `name`.
    static QAccessibleInterface* pageTab(MainWindowParts& w, const QString& name)
    {
        QAccessibleInterface* bar = accessible(w.PageControl1->tabBar());
        for (int i = 0; bar != nullptr && i < bar->childCount(); ++i) {
            if (bar->child(i)->role() == QAccessible::PageTab && bar->child(i)->text(QAccessible::Name) == name)
                return bar->child(i);
        }
        return nullptr;
    }
};

// Containers are not windows: a screen reader takes a frame for another
// window and ignores the focus inside it. The window is one.
TEST_F(AssistivePaths, PanelsAndThePageStackAreNoWindowsTheWindowIsOne)
{
    MainWindowParts w = startTwo();
    EXPECT_EQ(accessible(&w.window)->role(), QAccessible::Window);
    const auto layoutOnly = [](QWidget* container) {
        const QAccessible::Role role = accessible(container)->role();
        return role == QAccessible::Client || role == QAccessible::Pane;
    };
    EXPECT_TRUE(layoutOnly(w.Panel1)) << accessible(w.Panel1)->role();
    EXPECT_TRUE(layoutOnly(w.Panel2)) << accessible(w.Panel2)->role();
    auto* stack = w.PageControl1->findChild<QStackedWidget*>();
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(layoutOnly(stack)) << accessible(stack)->role();
    EXPECT_EQ(accessible(w.Image1)->role(), QAccessible::Graphic);
    EXPECT_EQ(accessible(w.Image1)->text(QAccessible::Name), "Belvora");
    // Labels, frames themselves, keep their own role.
    EXPECT_EQ(accessible(w.STTelefon)->role(), QAccessible::StaticText);

    w.PageControl1->setActivePage(1);
    QAccessible::Role editorPanel = QAccessible::NoRole;
    EXPECT_TRUE(withDialog([&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); },
        [&](VisitEditorParts& d) {
            editorPanel = accessible(d.Panel1)->role();
            EXPECT_EQ(accessible(&d.dialog)->role(), QAccessible::Dialog);
            d.OtkaziB->click();
        }));
    EXPECT_TRUE(editorPanel == QAccessible::Client || editorPanel == QAccessible::Pane) << editorPanel;
}

// The entry the user is on is the keyboard's current entry, and it is the
// one the program selected: at the start, after the page switch selects the
// newest visit, after a new client. The list's focus is on that entry.
TEST_F(AssistivePaths, AListsFocusIsOnTheEntryTheProgramSelected)
{
    MainWindowParts w = startTwo();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    ASSERT_TRUE(w.ListaImena->hasFocus());
    QAccessibleInterface* clients = accessible(w.ListaImena);
    EXPECT_EQ(clients->focusChild(), clients->child(0));
    EXPECT_FALSE(clients->state().focused);

    QTest::keyClick(w.PageControl1->tabBar(), Qt::Key_Right);
    ASSERT_EQ(w.PageControl1->activePage(), 1);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 1 });
    EXPECT_EQ(w.ListaPoseta->currentEntry(), 1);
    // Up from the newest visit goes to the one before it.
    w.ListaPoseta->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(accessible(w.ListaPoseta)->focusChild(), accessible(w.ListaPoseta)->child(1));
    QTest::keyClick(w.ListaPoseta, Qt::Key_Up);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 0 });
    EXPECT_EQ(w.NapomenaPosete->text(), "prva");

    w.PageControl1->setActivePage(0);
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    EXPECT_EQ(w.ListaImena->currentEntry(), 2);
    w.ListaImena->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.ListaImena, Qt::Key_Up);
    EXPECT_EQ(w.TekuciKlijent, 1);
}

// A row selected through the table (AT-SPI's addRowSelection), an item's
// toggle (UI Automation's SelectionItem.Select) and its press (Invoke) are a
// click on the entry: the client, visit or search result becomes the user's.
TEST_F(AssistivePaths, ASelectionThroughAssistiveTechnologyIsAClick)
{
    MainWindowParts w = startTwo();
    QAccessibleInterface* clients = accessible(w.ListaImena);
    ASSERT_TRUE(clients->tableInterface()->selectRow(1));
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 1 });
    EXPECT_EQ(w.TekuciKlijent, 1);
    EXPECT_EQ(w.EdImeIPrezime->text(), "Bora");
    EXPECT_EQ(w.ListaImena->currentEntry(), 1);
    // A visit added now is Bora's.
    w.PageControl1->setActivePage(1);
    EXPECT_TRUE(withDialog(
        [&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); }, [](VisitEditorParts& d) { d.SnimiB->click(); }));
    EXPECT_EQ(folder.readVisits("p2.kln").size(), 1U);
    EXPECT_EQ(folder.readVisits("p1.kln").size(), 2U);

    // Back on Ana by her item's toggle, then her first visit by its press.
    act(clients->child(0), QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 0 });
    EXPECT_EQ(w.TekuciKlijent, 0);
    EXPECT_EQ(w.ListaPoseta->count(), 2);
    act(accessible(w.ListaPoseta)->child(0), QAccessibleActionInterface::pressAction());
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 0 });
    EXPECT_EQ(w.NapomenaPosete->text(), "prva");

    // A search result picked by a screen reader selects its client.
    w.PageControl1->setActivePage(2);
    QTest::keyClicks(w.EdDeoImePre, "bor");
    QTest::mouseClick(w.Izlistaj, Qt::LeftButton);
    ASSERT_EQ(w.ListaPretrage->count(), 1);
    ASSERT_TRUE(accessible(w.ListaPretrage)->tableInterface()->selectRow(0));
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 1 });
}

// Under a modal window every assistive act on the main window is refused
// as a click or a key is: a selection, a page switch, a press; a text set
// in an input is undone, so that the input shows what the record holds.
TEST_F(AssistivePaths, UnderTheVisitEditorEveryActOnTheMainWindowIsRefused)
{
    MainWindowParts w = startTwo();
    w.PageControl1->setActivePage(1);
    QAccessibleInterface* clients = accessible(w.ListaImena);
    QAccessibleInterface* visits = accessible(w.ListaPoseta);
    int editors = 0;
    QString phoneShown;
    EXPECT_TRUE(withDialog([&] { QTest::mouseClick(w.IzmeneB, Qt::LeftButton); },
        [&](VisitEditorParts& d) {
            ++editors;
            EXPECT_FALSE(clients->tableInterface()->selectRow(1));
            act(clients->child(1), QAccessibleActionInterface::toggleAction());
            act(visits->child(0), QAccessibleActionInterface::pressAction());
            pageTab(w, QStringLiteral("Podaci"))
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            accessible(w.EdTelefon)->editableTextInterface()->insertText(3, QStringLiteral("-222"));
            phoneShown = w.EdTelefon->text();
            accessible(w.EdAdresa)->setText(QAccessible::Value, QStringLiteral("Novi Sad"));
            // A press comes through the button's timer, which the editor
            // does not hold.
            act(accessible(w.BrisanjeB), QAccessibleActionInterface::pressAction());
            QTest::qWait(300);
            d.OtkaziB->click();
        }));
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(phoneShown, "111");
    EXPECT_EQ(w.EdTelefon->text(), "111");
    EXPECT_EQ(w.EdAdresa->text(), "");
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 0 });
    EXPECT_EQ(w.TekuciKlijent, 0);
    EXPECT_EQ(w.ListaPoseta->count(), 2);
    EXPECT_EQ(selected(w.ListaPoseta), QList<int> { 1 });
    EXPECT_EQ(w.PageControl1->activePage(), 1);
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    // Nothing unsaved: the window closes without the exit question.
    EXPECT_TRUE(w.window.close());
    EXPECT_EQ(folder.readClients()[0].Izmenjen, 0);
}

// Read-only inputs (no client shown yet) take no text from assistive
// technology: only the program changes them.
TEST_F(AssistivePaths, AReadOnlyInputTakesNoTextFromAssistiveTechnology)
{
    folder.writeClients({});
    MainWindowParts w = start();
    ASSERT_TRUE(w.EdImeIPrezime->isReadOnly());
    accessible(w.EdImeIPrezime)->setText(QAccessible::Value, QStringLiteral("upisano"));
    accessible(w.EdTelefon)->editableTextInterface()->insertText(0, QStringLiteral("1"));
    EXPECT_EQ(w.EdImeIPrezime->text(), "");
    EXPECT_EQ(w.EdTelefon->text(), "");
    // The memos as well: a note typed with no client would enable the save
    // of a client that is not there.
    ASSERT_TRUE(w.MemNapomena->isReadOnly());
    accessible(w.MemNapomena)->editableTextInterface()->insertText(0, QStringLiteral("ro"));
    EXPECT_EQ(w.MemNapomena->text(), "");
    EXPECT_FALSE(w.UpisPromena->isEnabled());

    // An input that can be typed in takes it as typing.
    folder.writeClients({ client("Ana") });
    window.reset();
    MainWindowParts v = start();
    accessible(v.EdTelefon)->editableTextInterface()->insertText(0, QStringLiteral("021"));
    EXPECT_EQ(v.EdTelefon->text(), "021");
    EXPECT_TRUE(v.UpisPromena->isEnabled());
    QTest::mouseClick(v.UpisPromena, Qt::LeftButton);
    EXPECT_EQ(text(folder.readClients()[0].Telefon), "021");
}

// The visit's text on the visits page is read-only: what assistive
// technology writes into it is undone, so that it always shows the visit.
// A note that the text interface would make longer than the record holds is
// refused whole, rather than cut at the save without a word.
TEST_F(AssistivePaths, AMemoTakesNoTextItsRecordCouldNotHold)
{
    MainWindowParts w = startTwo();
    clickEntry(w.ListaPoseta, 1);
    ASSERT_EQ(w.NapomenaPosete->text(), "druga");
    accessible(w.NapomenaPosete)->editableTextInterface()->insertText(0, QStringLiteral("XYZ"));
    accessible(w.NapomenaPosete)->setText(QAccessible::Value, QStringLiteral("drugo"));
    EXPECT_EQ(w.NapomenaPosete->text(), "druga");

    QAccessibleEditableTextInterface* note = accessible(w.MemNapomena)->editableTextInterface();
    note->insertText(0, QString(2100, u'a'));
    EXPECT_EQ(w.MemNapomena->text(), "");
    EXPECT_FALSE(w.UpisPromena->isEnabled());
    note->insertText(0, QString(2000, u'a'));
    EXPECT_EQ(w.MemNapomena->units(), 2000);
    QTest::mouseClick(w.UpisPromena, Qt::LeftButton);
    EXPECT_EQ(text(folder.readClients()[0].Napomena), QString(2000, u'a'));
}

// A new client is appended at the end of the list and selected; the list
// shows it, even where it held a scroll to the top for a search result.
TEST_F(AssistivePaths, ANewClientIsShownInTheList)
{
    std::vector<TKlijent> many;
    for (int i = 0; i < 40; ++i)
        many.push_back(client(QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'))));
    folder.writeClients(many);
    MainWindowParts w = start();
    w.PageControl1->setActivePage(2);
    QTest::keyClicks(w.EdDeoImePre, "K05");
    QTest::mouseClick(w.Izlistaj, Qt::LeftButton);
    clickEntry(w.ListaPretrage, 0);
    ASSERT_FALSE(w.ListaImena->viewport()->rect().contains(entryRect(*w.ListaImena, 39)))
        << "the found client is at the top, the last one out of view";
    w.PageControl1->setActivePage(0);
    QTest::mouseClick(w.NovKlijentB, Qt::LeftButton);
    ASSERT_EQ(w.TekuciKlijent, 40);
    QApplication::processEvents();
    const QRect shown = w.ListaImena->viewport()->rect();
    EXPECT_TRUE(shown.contains(entryRect(*w.ListaImena, 40))) << "the new client's entry is outside the list's view";
}

// The visit shortcuts are key presses that reach the application's event
// filters first, as a screen reader's key listener does (Qt's AT-SPI bridge
// offers every key press to the reader before the program acts on it): a
// reader that takes Insert for itself then keeps it, and a key it lets
// through acts.
TEST_F(AssistivePaths, AScreenReaderSeesTheVisitShortcutsBeforeTheyAct)
{
    MainWindowParts w = startTwo();
    w.PageControl1->setActivePage(1);
    w.ListaPoseta->setFocus();

    struct Reader : QObject {
        bool takesInsert = true;
        QList<int> offered;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const int key = static_cast<QKeyEvent*>(event)->key();
            offered << key;
            return takesInsert && key == Qt::Key_Insert;
        }
    } reader;
    qApp->installEventFilter(&reader);

    bool opened = withDialog(
        [&] { QTest::keyClick(w.ListaPoseta, Qt::Key_Insert); }, [](VisitEditorParts& d) { d.OtkaziB->click(); });
    EXPECT_FALSE(opened);
    EXPECT_TRUE(reader.offered.contains(Qt::Key_Insert));

    reader.takesInsert = false;
    opened = withDialog(
        [&] { QTest::keyClick(w.ListaPoseta, Qt::Key_Insert); }, [](VisitEditorParts& d) { d.OtkaziB->click(); });
    EXPECT_TRUE(opened);
    reader.offered.clear();
    opened = withDialog(
        [&] { QTest::keyClick(w.ListaPoseta, Qt::Key_Backspace); }, [](VisitEditorParts& d) { d.OtkaziB->click(); });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(reader.offered.contains(Qt::Key_Backspace));
    qApp->removeEventFilter(&reader);
}

// The jump into the name of a client that has none is heard with its label:
// the notice of the focus comes before those of the inputs' new texts, which
// a screen reader would otherwise take the focus from without a word.
// Run on an X display with an accessibility bus; offscreen there are no
// notices.
std::vector<std::pair<QAccessible::Event, QObject*>> heard;

TEST_F(AssistivePaths, TheJumpIntoANamelessClientsNameComesBeforeItsTexts)
{
    folder.writeClients({ client("Ana", "", "111"), client("", "", "222") });
    MainWindowParts w = start();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    QAccessible::setActive(true);
    if (!QAccessible::isActive())
        GTEST_SKIP() << "this platform has no accessibility";
    heard.clear();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(
        [](QAccessibleEvent* event) { heard.emplace_back(event->type(), event->object()); });
    clickEntry(w.ListaImena, 1);
    QAccessible::installUpdateHandler(previous);
    ASSERT_TRUE(w.EdImeIPrezime->hasFocus());
    const auto first = [&](auto matches) { return std::find_if(heard.begin(), heard.end(), matches) - heard.begin(); };
    const auto focus =
        first([&](const auto& e) { return e.first == QAccessible::Focus && e.second == w.EdImeIPrezime; });
    const auto texts = first([&](const auto& e) {
        return e.second == w.EdImeIPrezime && e.first != QAccessible::Focus && e.first != QAccessible::StateChanged;
    });
    ASSERT_LT(focus, static_cast<std::ptrdiff_t>(heard.size()));
    EXPECT_LT(focus, texts);
}

} // namespace
} // namespace belvora::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The search page through the real main window: listing the names that
// contain the typed text, and choosing a result to select those clients.
#include "tests/app/app_fixture.h"

#include <QClipboard>
#include <QTabBar>

namespace belvora::test {
namespace {

class Search : public AppTest {
protected:
    // Types a text key by key, also characters that have no key of their own
    // on the test keyboard.
    static void type(QWidget* input, const QString& text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    void clickTab(int page) const
    {
        QTabBar* tabs = parts().PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(page).center());
    }

    // Replaces the search text by typing and clicks "Izlistaj".
    void search(const QString& text) const
    {
        const MainWindowParts w = parts();
        w.EdDeoImePre->selectAll();
        QTest::keyClick(w.EdDeoImePre, Qt::Key_Delete);
        type(w.EdDeoImePre, text);
        QTest::mouseClick(w.Izlistaj, Qt::LeftButton);
    }
};

TEST_F(Search, ListsTheNamesThatContainTheTextInAnyCase)
{
    const QStringList names = { "Čedomir Ilić", "marko marković", "ANA CVETIĆ", "Jovan Ana", "Ana Perić",
        "Milan Cvetic", "Hans Straße", "Ćirilo Car" };
    std::vector<TKlijent> clients;
    for (const QString& name : names)
        clients.push_back(client(name));
    folder.writeClients(clients);
    MainWindowParts w = start();
    clickTab(2);

    struct Case {
        QString text;
        QStringList found;
    };
    const Case cases[] = {
        { "ana", { "ANA CVETIĆ", "Jovan Ana", "Ana Perić" } },
        { "MARKO", { "marko marković" } },
        { "č", { "Čedomir Ilić" } },
        { "Č", { "Čedomir Ilić" } },
        { "ć", { "Čedomir Ilić", "marko marković", "ANA CVETIĆ", "Ana Perić", "Ćirilo Car" } },
        // Letters with diacritics match their own case forms only.
        { "cvetić", { "ANA CVETIĆ" } },
        { "cvetic", { "Milan Cvetic" } },
        { "CIRILO", {} },
        // Blanks count as typed.
        { "ana ", { "ANA CVETIĆ", "Ana Perić" } },
        { " ana", { "Jovan Ana" } },
        { "ana perić", { "Ana Perić" } },
        // An empty text lists nothing, also after a search that did.
        { "", {} },
        // Upper-casing keeps every letter in its place: ß is not SS.
        { "ss", {} },
        { "straße", { "Hans Straße" } },
        { "xyz", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(("\"" + c.text + "\"").toStdString());
        search(c.text);
        ASSERT_EQ(w.EdDeoImePre->text(), c.text);
        EXPECT_EQ(entries(w.ListaPretrage), c.found);
    }
    // Listing selects nothing and changes no client.
    EXPECT_EQ(entries(w.ListaImena), names);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 0 });
    EXPECT_EQ(w.TekuciKlijent, 0);
}

TEST_F(Search, OnlyIzlistajSearchesNotEnter)
{
    folder.writeClients({ client("Ana"), client("Bora") });
    MainWindowParts w = start();
    clickTab(2);
    type(w.EdDeoImePre, "ana");
    QTest::keyClick(w.EdDeoImePre, Qt::Key_Return);
    QTest::keyClick(w.EdDeoImePre, Qt::Key_Enter);
    EXPECT_EQ(w.ListaPretrage->count(), 0);
    QTest::mouseClick(w.Izlistaj, Qt::LeftButton);
    EXPECT_EQ(entries(w.ListaPretrage), QStringList { "Ana" });
    search("bora");
    ASSERT_EQ(entries(w.ListaPretrage), QStringList { "Bora" });
    type(w.EdDeoImePre, "x");
    QTest::keyClick(w.EdDeoImePre, Qt::Key_Return);
    EXPECT_EQ(entries(w.ListaPretrage), QStringList { "Bora" });
}

TEST_F(Search, TheSearchTextTakesAHundredThousandCharacters)
{
    folder.writeClients({ client("Ana") });
    MainWindowParts w = start();
    clickTab(2);
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.EdDeoImePre->setFocus();
    QApplication::clipboard()->setText(QString(100000, u'a'));
    QTest::keyClick(w.EdDeoImePre, Qt::Key_V, Qt::ControlModifier);
    type(w.EdDeoImePre, "n");
    EXPECT_EQ(w.EdDeoImePre->text().size(), 100001);
    EXPECT_TRUE(w.EdDeoImePre->text() == QString(100000, u'a') + "n");
    QTest::mouseClick(w.Izlistaj, Qt::LeftButton);
    EXPECT_EQ(w.ListaPretrage->count(), 0);
}

class SearchResult : public Search {
protected:
    // Thirty clients, so that the client list has to scroll; "Ana Perić"
    // twice, and names that differ from it only in case or length.
    MainWindowParts startWithClients()
    {
        std::vector<TKlijent> clients;
        for (int i = 0; i < 30; ++i)
            clients.push_back(client(QStringLiteral("Klijent %1").arg(i)));
        clients[0] = client("Zoran Zorić", "", "011 555", "Niš", "napomena");
        clients[4] = client("Ana Perić");
        clients[6] = client("ana perić");
        clients[9] = client("Ana Perić");
        clients[12] = client("Ana Perić Jovanović");
        folder.writeClients(clients);
        MainWindowParts w = start();
        clickTab(2);
        return w;
    }

    // Everything that choosing a result must leave alone.
    struct Untouched {
        explicit Untouched(const MainWindowParts& w)
            : tekuci(w.TekuciKlijent)
            , page(w.PageControl1->activePage())
            , data({ w.EdImeIPrezime->text(), w.EdTelefon->text(), w.EdAdresa->text(), w.MemNapomena->text() })
            , upis(w.UpisPromena->isEnabled())
        {
        }
        void check(const MainWindowParts& w) const
        {
            EXPECT_EQ(w.TekuciKlijent, tekuci);
            EXPECT_EQ(w.PageControl1->activePage(), page);
            EXPECT_EQ(QStringList(
                          { w.EdImeIPrezime->text(), w.EdTelefon->text(), w.EdAdresa->text(), w.MemNapomena->text() }),
                data);
            EXPECT_EQ(w.UpisPromena->isEnabled(), upis);
        }
        int tekuci;
        int page;
        QStringList data;
        bool upis;
    };
};

TEST_F(SearchResult, ChoosingAResultSelectsEveryClientWithExactlyThatName)
{
    MainWindowParts w = startWithClients();
    ASSERT_EQ(selected(w.ListaImena), QList<int> { 0 });
    ASSERT_EQ(topEntry(*w.ListaImena), 0);
    const Untouched before(w);
    search("perić");
    ASSERT_EQ(entries(w.ListaPretrage), (QStringList { "Ana Perić", "ana perić", "Ana Perić", "Ana Perić Jovanović" }));

    struct Case {
        int result;
        QList<int> selection;
        int top;
    };
    const Case cases[] = {
        { 0, { 4, 9 }, 9 }, // both clients of that name; scrolled to the last of them
        { 1, { 6 }, 6 }, // case counts
        { 3, { 12 }, 12 }, // the whole name counts
        { 2, { 4, 9 }, 9 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        clickEntry(w.ListaPretrage, c.result);
        EXPECT_EQ(selected(w.ListaImena), c.selection);
        EXPECT_EQ(topEntry(*w.ListaImena), c.top);
        before.check(w);
    }
    EXPECT_EQ(w.ListaImena->record<TKlijent>(0).Izmenjen, 0);
}

TEST_F(SearchResult, ANameNearTheEndScrollsAsFarAsTheListGoes)
{
    MainWindowParts w = startWithClients();
    search("klijent 29");
    ASSERT_EQ(entries(w.ListaPretrage), QStringList { "Klijent 29" });
    clickEntry(w.ListaPretrage, 0);
    EXPECT_EQ(selected(w.ListaImena), QList<int> { 29 });
    const QRect last = entryRect(*w.ListaImena, 29);
    EXPECT_TRUE(w.ListaImena->viewport()->rect().contains(last));
    // A list 97 pixels high shows 7 whole entries of 13: of 30 entries, the
    // list scrolls at most to entry 23.
    EXPECT_EQ(topEntry(*w.ListaImena), 23);
}

TEST_F(SearchResult, AResultWhoseNameIsGoneDeselectsEveryClient)
{
    MainWindowParts w = startWithClients();
    search("zoran");
    ASSERT_EQ(entries(w.ListaPretrage), QStringList { "Zoran Zorić" });
    // Rename the client after the search.
    clickTab(0);
    w.EdImeIPrezime->end(false);
    QTest::keyClicks(w.EdImeIPrezime, "ka");
    ASSERT_EQ(w.ListaImena->entryText(0), "Zoran Zorićka");
    w.ListaImena->setEntrySelected(3, true);
    w.ListaImena->setEntrySelected(9, true);
    clickTab(2);
    const Untouched before(w);

    clickEntry(w.ListaPretrage, 0);
    EXPECT_EQ(selected(w.ListaImena), QList<int> {});
    // The results are not refreshed.
    EXPECT_EQ(entries(w.ListaPretrage), QStringList { "Zoran Zorić" });
    before.check(w);
}

} // namespace
} // namespace belvora::test

// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window scrolls a list to put an entry on top (the exit guard's
// client, the search result's client, the newest visit), the entry stays on
// top after every event that was pending: here the view's own scroll to the
// entry last clicked, which it makes a double-click interval after the
// press.
#include "tests/app/app_fixture.h"

#include <QScrollBar>

#include <functional>

namespace belvora::test {
namespace {

const QString Pitanje = QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?");

QString name(int i)
{
    return QStringLiteral("Klijent %1").arg(i, 2, 10, QChar(u'0'));
}

struct ScrollCase {
    const char* what;
    // Brings the window to the scroll; returns the list scrolled and the
    // entry that must be on top.
    std::function<std::pair<controls::ListBox*, int>(AppTest&, MainWindowParts&)> scroll;
};

class ScrollToTop : public AppTest, public ::testing::WithParamInterface<ScrollCase> {
public:
    using AppTest::boxes;
    using AppTest::clickEntry;
    using AppTest::folder;
    using AppTest::selected;
};

TEST_P(ScrollToTop, HoldsAfterThePendingEventsHaveRun)
{
    std::vector<TKlijent> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(client(name(i), i == 0 ? QStringLiteral("p1.kln") : QString()));
    // Client 12 is stored modified: the exit guard stops on it.
    clients[12].Izmenjen = 1;
    folder.writeClients(clients);
    std::vector<TPoseta> visits;
    for (int i = 0; i < 20; ++i)
        visits.push_back(
            visit(QStringLiteral("01.02.2024 10:%1").arg(i, 2, 10, QChar(u'0')), QStringLiteral("opis %1").arg(i)));
    folder.writeVisits("p1.kln", visits);
    MainWindowParts w = start();

    const auto [list, expected] = GetParam().scroll(*this, w);
    EXPECT_EQ(topEntry(*list), expected) << "right after the scroll";
    // The view's scroll to the entry clicked comes a double-click interval
    // after the press.
    QTest::qWait(QApplication::doubleClickInterval() + 200);
    EXPECT_EQ(topEntry(*list), expected);
}

INSTANTIATE_TEST_SUITE_P(Window, ScrollToTop,
    ::testing::Values(ScrollCase { "ExitGuardsClient",
                          [](AppTest& t, MainWindowParts& w) {
                              auto& test = static_cast<ScrollToTop&>(t);
                              test.clickEntry(w.ListaImena, 2);
                              test.boxes.expectConfirm(Pitanje, Answer::No);
                              EXPECT_FALSE(w.window.close());
                              EXPECT_EQ(w.ListaImena->currentEntry(), 12);
                              return std::pair { w.ListaImena, 12 };
                          } },
        ScrollCase { "SearchResultsClient",
            [](AppTest& t, MainWindowParts& w) {
                auto& test = static_cast<ScrollToTop&>(t);
                test.clickEntry(w.ListaImena, 2);
                w.PageControl1->setCurrentIndex(2);
                QTest::keyClicks(w.EdDeoImePre, "Klijent 15");
                QTest::mouseClick(w.Izlistaj, Qt::LeftButton);
                EXPECT_EQ(w.ListaPretrage->count(), 1);
                test.clickEntry(w.ListaPretrage, 0);
                EXPECT_EQ(w.ListaImena->currentEntry(), 15);
                return std::pair { w.ListaImena, 13 }; // as far as 20 entries scroll, 7 shown
            } },
        ScrollCase { "NewestVisit",
            [](AppTest& t, MainWindowParts& w) {
                auto& test = static_cast<ScrollToTop&>(t);
                w.PageControl1->setCurrentIndex(1);
                // A click, and a Ctrl+click that leaves no visit selected,
                // then Tab: the newest visit is selected and scrolled to.
                test.clickEntry(w.ListaPoseta, 3);
                test.clickEntry(w.ListaPoseta, 3, Qt::ControlModifier);
                EXPECT_FALSE(w.ListaPoseta->hasSelection());
                QTest::keyClick(w.ListaPoseta, Qt::Key_Tab);
                EXPECT_EQ(ScrollToTop::selected(w.ListaPoseta), QList<int> { 19 });
                EXPECT_EQ(w.ListaPoseta->currentEntry(), 19);
                return std::pair { w.ListaPoseta, 13 };
            } }),
    [](const ::testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace belvora::test

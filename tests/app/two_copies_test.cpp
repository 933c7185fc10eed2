// SPDX-License-Identifier: GPL-3.0-or-later
// Two running copies of the program over one data folder, as two main
// windows in one process: the clients file is shared without a lock, each
// copy writes its own clients at their indices, and a visits file that one
// copy uses is never taken or emptied by the other.
#include "tests/app/app_fixture.h"

namespace belvora::test {
namespace {

class TwoCopies : public AppTest {
protected:
    std::unique_ptr<TBelvoraF> startSecond()
    {
        auto second = std::make_unique<TBelvoraF>(folder.exeFolder(), boxes);
        second->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(second.get()));
        return second;
    }

    static void newVisit(MainWindowParts& w, const QString& text)
    {
        w.PageControl1->setActivePage(1);
        EXPECT_TRUE(withDialog([&] { QTest::mouseClick(w.NovaPosetaB, Qt::LeftButton); },
            [&](VisitEditorParts& d) {
                QTest::keyClicks(d.TekstPosete, text);
                QTest::mouseClick(d.SnimiB, Qt::LeftButton);
            }));
    }
};

TEST_F(TwoCopies, EachSavesItsOwnClientAndNeitherEmptiesTheOthersVisits)
{
    folder.writeClients({ client("Ana", "p1.kln"), client("Bora", "p2.kln") });
    folder.writeVisits("p1.kln", { visit("a1", "prva") });
    folder.writeVisits("p2.kln", { visit("b1", "druga") });
    MainWindowParts a = start();
    std::unique_ptr<TBelvoraF> second = startSecond();
    MainWindowParts b(*second);

    // Each copy edits and saves a client of its own.
    QTest::keyClicks(a.EdTelefon, "011");
    QTest::mouseClick(a.UpisPromena, Qt::LeftButton);
    clickEntry(b.ListaImena, 1);
    QTest::keyClicks(b.EdAdresa, "Novi Sad");
    QTest::mouseClick(b.UpisPromena, Qt::LeftButton);

    // Each adds a new client and saves it: both take index 2, the later save
    // wins that record, but each gets a visits file of its own.
    QTest::mouseClick(a.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(a.EdImeIPrezime, "Ceca");
    QTest::mouseClick(a.UpisPromena, Qt::LeftButton);
    newVisit(a, "Cecina");
    ASSERT_EQ(folder.readVisits("p3.kln").size(), 1U);
    QTest::mouseClick(b.NovKlijentB, Qt::LeftButton);
    QTest::keyClicks(b.EdImeIPrezime, "Dara");
    QTest::mouseClick(b.UpisPromena, Qt::LeftButton);
    EXPECT_EQ(text(b.ListaImena->record<TKlijent>(2).FajlPoseta), "p4.kln");

    // Visits added by one copy stay whatever the other does.
    newVisit(b, "Darina");
    clickEntry(a.ListaImena, 1);
    newVisit(a, "Borina");
    clickEntry(b.ListaImena, 0);
    newVisit(b, "Anina");
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().join(" | ").toStdString();

    const std::vector<TKlijent> stored = folder.readClients();
    ASSERT_EQ(stored.size(), 3U);
    EXPECT_EQ(text(stored[0].Telefon), "011");
    EXPECT_EQ(text(stored[1].Adresa), "Novi Sad");
    EXPECT_EQ(text(stored[2].ImeIPrezime), "Dara");
    EXPECT_EQ(text(stored[2].FajlPoseta), "p4.kln");
    const struct {
        const char* file;
        QStringList texts;
    } visits[] = {
        { "p1.kln", { "prva", "Anina" } },
        { "p2.kln", { "druga", "Borina" } },
        { "p3.kln", { "Cecina" } },
        { "p4.kln", { "Darina" } },
    };
    for (const auto& v : visits) {
        QStringList texts;
        for (const TPoseta& p : folder.readVisits(v.file))
            texts << text(p.Tekst);
        EXPECT_EQ(texts, v.texts) << v.file;
    }
    second->hide();
}

} // namespace
} // namespace belvora::test

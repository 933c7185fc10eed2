// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as laid out: where every control sits, its caption and
// the texts of the about and help pages, the tab order of each page, where
// the focus is at start and where the window appears.
#include "platform/controls/fonts.h"
#include "tests/app/app_fixture.h"

#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <ostream>

// Readable rectangles and sizes in failure messages.
inline void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline void PrintTo(const QSize& s, std::ostream* out)
{
    *out << s.width() << "x" << s.height();
}

namespace belvora::test {
namespace {

class Layout : public AppTest {
protected:
    QWidget* control(const char* name) const
    {
        auto* found = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The names of the widgets that take the focus on each Tab pressed from
    // `first`, until the focus comes back to it or `most` steps are done.
    QStringList tabChain(QWidget* first, int most) const
    {
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        first->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([first] { return first->hasFocus(); })) << first->objectName().toStdString();
        QStringList chain { first->objectName() };
        for (int i = 0; i < most; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (now == first)
                break;
            chain << (now != nullptr ? now->objectName() : QStringLiteral("(none)"));
        }
        return chain;
    }
};

struct Place {
    int page; // -1: a control of the window itself
    const char* name;
    QRect rect;
    bool staticText; // a static text may grow to the right where the font is wider
};

TEST_F(Layout, EveryControlSitsWhereTheLayoutPutsIt)
{
    const Place places[] = {
        { -1, "ListaImena", { 0, 0, 556, 97 }, false },
        { -1, "PageControl1", { 0, 97, 556, 340 }, false },
        { 0, "STImeIPrezime", { 26, 21, 68, 17 }, true },
        { 0, "EdImeIPrezime", { 157, 17, 369, 21 }, false },
        { 0, "STAdresa", { 55, 56, 40, 17 }, true },
        { 0, "EdAdresa", { 157, 52, 369, 21 }, false },
        { 0, "STTelefon", { 53, 95, 43, 17 }, true },
        { 0, "EdTelefon", { 157, 91, 177, 21 }, false },
        { 0, "STNapomena", { 38, 140, 59, 17 }, true },
        { 0, "MemNapomena", { 157, 140, 369, 161 }, false },
        { 0, "NovKlijentB", { 22, 232, 75, 25 }, false },
        { 0, "UpisPromena", { 22, 272, 75, 25 }, false },
        { 1, "ListaPoseta", { 0, 0, 548, 97 }, false },
        { 1, "Panel1", { 0, 97, 548, 215 }, false },
        { 1, "Panel2", { 1, 1, 546, 41 }, false },
        { 1, "Label1", { 8, 22, 24, 13 }, true },
        { 1, "NovaPosetaB", { 168, 10, 75, 25 }, false },
        { 1, "IzmeneB", { 257, 10, 75, 25 }, false },
        { 1, "BrisanjeB", { 346, 10, 75, 25 }, false },
        { 1, "NapomenaPosete", { 1, 42, 546, 172 }, false },
        { 2, "Label2", { 32, 56, 114, 13 }, true },
        { 2, "EdDeoImePre", { 184, 48, 121, 21 }, false },
        { 2, "Izlistaj", { 368, 46, 75, 25 }, false },
        { 2, "ListaPretrage", { 32, 104, 497, 185 }, false },
        { 3, "Image1", { 24, 40, 32, 32 }, false },
        { 3, "StaticText1", { 120, 48, 119, 24 }, true },
        { 3, "StaticText3", { 120, 88, 128, 17 }, true },
        { 3, "Memo1", { 120, 200, 275, 57 }, false },
        { 4, "Memo2", { 48, 40, 465, 241 }, false },
    };
    MainWindowParts w = start();
    ASSERT_EQ(w.window.size(), QSize(556, 437));
    for (int page = 0; page < 5; ++page) {
        SCOPED_TRACE(page);
        w.PageControl1->setActivePage(page);
        QApplication::processEvents();
        // The client area of every page.
        EXPECT_EQ(w.PageControl1->widget(page)->size(), QSize(548, 312));
        for (const Place& place : places) {
            if (place.page != page && !(page == 0 && place.page == -1))
                continue;
            SCOPED_TRACE(place.name);
            const QRect at = control(place.name)->geometry();
            if (place.staticText && !controls::isOwnFamily(control(place.name)->font())) {
                // A stand-in font's wider text may widen a static text.
                EXPECT_EQ(at.topLeft(), place.rect.topLeft());
                EXPECT_EQ(at.height(), place.rect.height());
                EXPECT_GE(at.width(), place.rect.width());
            } else {
                EXPECT_EQ(at, place.rect);
            }
        }
    }
}

TEST_F(Layout, EveryCaptionAndTextIsTheSystemsOwn)
{
    const struct {
        const char* name;
        const char* text;
    } captions[] = {
        { "STImeIPrezime", "Ime i prezime:" },
        { "STAdresa", "Adresa:" },
        { "STTelefon", "Telefon:" },
        { "STNapomena", "Napomena:" },
        { "NovKlijentB", "Nov klijent" },
        { "UpisPromena", "Upis promena" },
        { "Label1", "Opis:" },
        { "NovaPosetaB", "Nova" },
        { "IzmeneB", "Izmene" },
        { "BrisanjeB", "Brisanje" },
        { "Label2", "Deo imena ili prezimena:" },
        { "Izlistaj", "Izlistaj" },
        { "StaticText1", "Belvora" },
    };
    MainWindowParts w = start();
    EXPECT_EQ(w.window.windowTitle(), "Belvora");
    for (const auto& caption : captions)
        EXPECT_EQ(control(caption.name)->property("text").toString(), QString::fromUtf8(caption.text)) << caption.name;

    const QString pages[] = { "Podaci", "Posete", "Pretraga", TBelvoraF::NaslovOProgramu, "Pomoć" };
    ASSERT_EQ(w.PageControl1->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.PageControl1->tabText(i), pages[i]) << i;
    EXPECT_FALSE(TBelvoraF::NaslovOProgramu.isEmpty());

    const struct {
        QAction* item;
        const char* text;
    } items[] = { { w.NovaM, "Nova" }, { w.IzmeneM, "Izmene" }, { w.BrisanjeM, "Brisanje" } };
    for (const auto& item : items)
        EXPECT_EQ(item.item->text(), QString::fromUtf8(item.text));

    // The author credit: "Autor: " and a name.
    EXPECT_TRUE(w.StaticText3->text().startsWith("Autor: "));
    EXPECT_GT(w.StaticText3->text().size(), QStringLiteral("Autor: ").size());

    EXPECT_EQ(w.Memo1->text(),
        "Autor ne preuzima bilo kakvu odgovornost za korišćenje ovog programa! Kao što su sigurnost podataka i "
        "slično.");
    const QString help[] = {
        "Program je namenjen evidenciji klijenata. Vođenjem evidencije o podacima klijenata daje mogućnost opisa "
        "svake pojedinačne posete.",
        "",
        "Strane:",
        "1. Podaci - Podaci o klijentima.",
        "2. Posete - Posete za izabranog korisnika u listi iznad.",
        "3. Pretraga - Pretraživanje liste korinika po imenu i selektovanje u listi iznad.",
        "4. " + TBelvoraF::NaslovOProgramu + " - Podaci o programu.",
        "5. Pomoć - U vezi programa.",
        "",
        "Pretragom se može pronaći korisnik po delu svog imena ili prezimena u slučaju da je spisak poduži.",
        "",
        "Podaci se zapisuju u poddirektorijumu /baza. Fajlovi u ovom direktorijumu se mogu povremeno arhivirati ili "
        "praviti kopiije i na taj način čuvati.",
    };
    const QStringList lines = w.Memo2->text().split("\r\n");
    ASSERT_EQ(lines.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(lines[i], help[i]) << "line " << i + 1;
}

TEST_F(Layout, EachPageTabsThroughItsControlsInTheirOrder)
{
    // A stored unsaved client, so that the save button is enabled and takes
    // part; its visits, so that the visit list is not empty.
    TKlijent k = client("Ana", "p1.kln");
    k.Izmenjen = 1;
    folder.writeClients({ k });
    folder.writeVisits("p1.kln", { visit("a") });
    MainWindowParts w = start();
    ASSERT_TRUE(w.UpisPromena->isEnabled());

    const struct {
        int page;
        const char* first;
        QStringList chain;
    } pages[] = {
        { 0, "EdImeIPrezime",
            { "EdImeIPrezime", "EdAdresa", "EdTelefon", "MemNapomena", "UpisPromena", "NovKlijentB" } },
        { 1, "ListaPoseta", { "ListaPoseta", "NovaPosetaB", "IzmeneB", "BrisanjeB", "NapomenaPosete" } },
        { 2, "EdDeoImePre", { "EdDeoImePre", "Izlistaj", "ListaPretrage" } },
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        w.PageControl1->setActivePage(page.page);
        const QStringList chain = tabChain(control(page.first), 12);
        // The page's controls in order, then out of the page to the client
        // list and the page control.
        ASSERT_GE(chain.size(), page.chain.size());
        EXPECT_EQ(chain.mid(0, page.chain.size()), page.chain);
        EXPECT_EQ(chain.mid(page.chain.size(), 1), QStringList { "ListaImena" });
    }
}

TEST_F(Layout, AtStartTheFocusIsInTheClientListOrInTheNameOfANamelessFirstClient)
{
    const struct {
        const char* name;
        const char* focus;
    } cases[] = { { "Ana", "ListaImena" }, { "", "EdImeIPrezime" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeClients({ client(c.name), client("Bora") });
        MainWindowParts w = start();
        w.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), c.focus);
        EXPECT_EQ(w.PageControl1->activePage(), 0);
        window->hide();
        window.reset();
    }
}

// A static text whose words are wider than its place in a stand-in font
// grows to the right when its page comes to the front, also on a page that
// was not shown when the window opened; in the window's own font it keeps
// its size.
TEST_F(Layout, AStaticTextIsFittedToItsFontWhenItsPageComesToTheFront)
{
    MainWindowParts w = start();
    ASSERT_EQ(w.PageControl1->activePage(), 0);
    // Twice the window's font: "Deo imena ili prezimena:" no longer fits.
    w.Label2->setFont(controls::fontOrStandIn(QStringLiteral("Microsoft Sans Serif"), 22));
    const int needed = w.Label2->sizeHint().width();
    ASSERT_GT(needed, 114);

    for (int shown = 0; shown < 2; ++shown) {
        SCOPED_TRACE(shown);
        w.PageControl1->setActivePage(2);
        QApplication::processEvents();
        if (controls::isOwnFamily(w.Label2->font()))
            EXPECT_EQ(w.Label2->geometry(), QRect(32, 56, 114, 13));
        else
            EXPECT_EQ(w.Label2->geometry(), QRect(32, 56, needed, 13));
        w.PageControl1->setActivePage(0);
        QApplication::processEvents();
    }
}

// The window's font reaches every control, on every page, and the about
// page's title alone has a larger one; the window shows the program's icon
// as its picture gives it, pixel for pixel.
TEST_F(Layout, EveryControlIsInTheWindowsFontAndTheWindowHasTheIcon)
{
    MainWindowParts w = start();
    const QFont font = controls::fontOrStandIn(QStringLiteral("Microsoft Sans Serif"), 11);
    const QFont title = controls::fontOrStandIn(QStringLiteral("Microsoft Sans Serif"), 16);
    EXPECT_EQ(w.window.font(), font);
    for (const QWidget* control : w.window.findChildren<QWidget*>()) {
        if (control->objectName() == QLatin1String("StaticText1")) {
            EXPECT_EQ(control->font(), title);
        } else if (!control->isWindow()) {
            EXPECT_EQ(control->font(), font)
                << control->objectName().toStdString() << " " << control->metaObject()->className();
        }
    }

    const QIcon icon = w.window.windowIcon();
    // Compared premultiplied, as a pixmap keeps it.
    const QImage picture =
        QImage(QStringLiteral(":/belvora/belvora.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(icon.availableSizes(), QList<QSize> { picture.size() });
    EXPECT_EQ(icon.pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), picture);
    // The window's native icon is the same one.
    ASSERT_NE(w.window.windowHandle(), nullptr);
    EXPECT_EQ(w.window.windowHandle()->icon().cacheKey(), icon.cacheKey());
}

TEST_F(Layout, TheWindowOpensAtTheCentreOfTheDesktop)
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    MainWindowParts w = start();
    const QPoint off = w.window.frameGeometry().center() - desktop.center();
    EXPECT_LE(off.manhattanLength(), 1) << off.x() << "," << off.y();
}

} // namespace
} // namespace belvora::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The window as people with other screens and other means see it: what a
// screen reader announces, captions that fit their places in the font the
// machine has, and the about picture drawn sharp at any scale.
#include "tests/app/app_fixture.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>

namespace belvora::test {
namespace {

class Desktop : public AppTest { };

// A list box is a list on Windows and a table of one column on the Linux
// desktop, whose screen reader tells a list's size by asking for each item.
#ifdef Q_OS_WIN
constexpr QAccessible::Role listRole = QAccessible::List;
#else
constexpr QAccessible::Role listRole = QAccessible::Table;
#endif

TEST_F(Desktop, EveryInputListAndMemoHasTheNameAScreenReaderAnnounces)
{
    folder.writeClients({ client("Đorđe Čolić"), client("Ana") });
    MainWindowParts w = start();

    struct Case {
        QWidget* control;
        QAccessible::Role role;
        const char* name;
    };
    const Case cases[] = {
        { w.ListaImena, listRole, "Klijenti" },
        { w.EdImeIPrezime, QAccessible::EditableText, "Ime i prezime" },
        { w.EdAdresa, QAccessible::EditableText, "Adresa" },
        { w.EdTelefon, QAccessible::EditableText, "Telefon" },
        { w.MemNapomena, QAccessible::EditableText, "Napomena" },
        { w.ListaPoseta, listRole, "Posete" },
        { w.NapomenaPosete, QAccessible::EditableText, "Opis posete" },
        { w.EdDeoImePre, QAccessible::EditableText, "Deo imena ili prezimena" },
        { w.ListaPretrage, listRole, "Rezultati pretrage" },
        { w.Memo1, QAccessible::EditableText, "O programu" },
        { w.Memo2, QAccessible::EditableText, "Pomoć" },
    };
    for (const Case& c : cases) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.control);
        ASSERT_NE(iface, nullptr) << c.name;
        EXPECT_EQ(iface->role(), c.role) << c.name;
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name));
    }

    // The client list reads out its clients, the first one selected.
    QAccessibleInterface* clients = QAccessible::queryAccessibleInterface(w.ListaImena);
    ASSERT_EQ(clients->childCount(), 2);
    EXPECT_EQ(clients->child(0)->text(QAccessible::Name), "Đorđe Čolić");
    EXPECT_TRUE(clients->child(0)->state().selected);
    EXPECT_EQ(clients->child(1)->text(QAccessible::Name), "Ana");
    EXPECT_FALSE(clients->child(1)->state().selected);
    // An input's static text points at it.
    EXPECT_EQ(w.STImeIPrezime->buddy(), w.EdImeIPrezime);
}

TEST_F(Desktop, TheVisitEditorsInputsHaveNames)
{
    TPosetaF dialog;
    const VisitEditorParts d(dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.EdVremePosete)->text(QAccessible::Name), "Vreme posete");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(d.TekstPosete)->text(QAccessible::Name), "Tekst posete");
}

// Every caption fits the place the layout gives its control, in the font
// the window gets on this machine: static texts their width, buttons the
// room inside their frame, page tabs their tab.
TEST_F(Desktop, EveryCaptionFitsItsControl)
{
    MainWindowParts w = start();
    struct Text {
        QLabel* label;
        int width;
    };
    const Text texts[] = {
        { w.STImeIPrezime, 68 },
        { w.STAdresa, 40 },
        { w.STTelefon, 43 },
        { w.STNapomena, 59 },
        { w.Label1, 24 },
        { w.Label2, 114 },
        { w.StaticText1, 119 },
        { w.StaticText3, 128 },
    };
    for (const Text& t : texts) {
        const int needed = t.label->fontMetrics().horizontalAdvance(t.label->text());
        EXPECT_LE(needed, t.width) << t.label->objectName().toStdString() << " in "
                                   << QFontInfo(t.label->font()).family().toStdString();
    }

    TPosetaF dialog;
    const VisitEditorParts d(dialog);
    for (QPushButton* button :
        { w.NovKlijentB, w.UpisPromena, w.NovaPosetaB, w.IzmeneB, w.BrisanjeB, w.Izlistaj, d.SnimiB, d.OtkaziB }) {
        ASSERT_EQ(button->size(), QSize(75, 25)) << button->objectName().toStdString();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), inside.width())
            << button->objectName().toStdString();
    }

    QTabBar* tabs = w.PageControl1->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 5);
    for (int i = 0; i < tabs->count(); ++i) {
        const QRect tab = tabs->tabRect(i);
        EXPECT_LE(tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)), tab.width()) << i;
        EXPECT_LE(tab.right(), tabs->width()) << "tab " << i << " is cut off";
    }
}

// Drawn at the screen's own scale, the about picture is exactly the vector
// image rendered at that many pixels, not a small bitmap enlarged. The test
// run with QT_SCALE_FACTOR=2 checks it at 200 %.
TEST_F(Desktop, TheAboutPictureIsDrawnAtTheScreensPixelRatio)
{
    MainWindowParts w = start();
    w.PageControl1->setActivePage(3);
    const qreal ratio = w.window.devicePixelRatioF();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2")) {
        EXPECT_EQ(ratio, 2.0);
    }

    const QImage drawn = w.Image1->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QSize pixels(qRound(32 * ratio), qRound(32 * ratio));
    ASSERT_EQ(drawn.size(), pixels);

    // The picture rendered from the vector image at exactly that many
    // pixels, over the window's background: nothing scaled.
    const QImage rendered(QStringLiteral(":/belvora/belvora-%1.png").arg(pixels.width()));
    ASSERT_EQ(rendered.size(), pixels);
    QImage expected(pixels, QImage::Format_ARGB32_Premultiplied);
    expected.fill(w.Image1->palette().color(QPalette::Window));
    QPainter(&expected).drawImage(0, 0, rendered);
    int differing = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
    // The picture is there: not one flat colour.
    EXPECT_NE(drawn.pixel(pixels.width() / 2, pixels.height() / 2), drawn.pixel(0, 0));
}

} // namespace
} // namespace belvora::test

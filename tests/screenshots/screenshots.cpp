// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the window's five pages and the visit editor, offscreen, from the
// real window over a register of made-up clients, into PNG files.
//
// usage: belvora_screenshots OUTPUT_FOLDER
#include "app/BelvoraJ.h"
#include "app/PoseteJ.h"
#include "tests/support/data_folder.h"
#include "tests/support/scripted_message_boxes.h"

#include <QApplication>
#include <QDir>
#include <QTabBar>
#include <QTest>

#include <cstdio>

namespace {

using namespace belvora;
using namespace belvora::test;

// Grabs the widget as it stands and prints the path of the picture on standard output. A failed
// write gives false and a line on standard error, and main() goes on to the next picture.
bool save(QWidget& widget, const QString& folder, const QString& name)
{
    // Events still queued by the click or show before this call, such as layout and repainting,
    // run first, so that grab() draws their result.
    QApplication::processEvents();
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable while QApplication is constructed, so it is set before that. A
    // platform the caller has chosen stays in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Counted only after QApplication has taken Qt's own options out of argc and argv: "-platform
    // offscreen shots" arrives here as argc 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(output);

    // Declared before the window, so it is destroyed after it: the temporary folder lasts as long
    // as the window that works in it.
    DataFolder folder;
    folder.writeClients({
        client(QStringLiteral("Đorđe Čolić"), QStringLiteral("p1.kln"), QStringLiteral("011 234 5678"),
            QStringLiteral("Kneza Miloša 12, Beograd"),
            QStringLiteral("Dolazi utorkom posle podne.\r\nVoli čaj od nane.")),
        client(QStringLiteral("Ana Šljivić"), QStringLiteral("p2.kln"), QStringLiteral("021 555 333"),
            QStringLiteral("Bulevar oslobođenja 7, Novi Sad")),
        client(QStringLiteral("Milica Žarković"), QStringLiteral("p3.kln"), QStringLiteral("018 222 111"),
            QStringLiteral("Obrenovićeva 3, Niš")),
        client(QStringLiteral("Dušan Ćirić"), QStringLiteral("p4.kln")),
        client(QStringLiteral("Jelena Ilić"), QStringLiteral("p5.kln")),
        client(QStringLiteral("Petar Đukić"), QStringLiteral("p6.kln")),
        client(QStringLiteral("Zorica Nešić"), QStringLiteral("p7.kln")),
        client(QStringLiteral("Branko Ilić"), QStringLiteral("p8.kln")),
    });
    folder.writeVisits(QStringLiteral("p1.kln"),
        {
            visit(QStringLiteral("12.10.2026 09:30"), QStringLiteral("Prvi pregled. Dogovoren sledeći termin.")),
            visit(QStringLiteral("26.10.2026 10:00"), QStringLiteral("Kontrola; sve u redu.")),
            visit(QStringLiteral("09.11.2026 17:15"),
                QStringLiteral("Razgovor o narednim koracima.\r\nPoneti nalaz sledeći put.")),
        });

    // Nothing here asks a question: an unexpected box stops the run.
    ScriptedMessageBoxes boxes;
    TBelvoraF window(folder.exeFolder(), boxes);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // Found by object name and type, so a renamed control in the window has to be renamed here
    // too.
    auto* pages = window.findChild<controls::PageControl*>(QStringLiteral("PageControl1"));
    auto* search = window.findChild<controls::Edit*>(QStringLiteral("EdDeoImePre"));
    auto* list = window.findChild<QPushButton*>(QStringLiteral("Izlistaj"));
    // Two of the eight clients bear this surname. The search runs before the loop, so its outcome
    // is there when the third page is drawn.
    search->setText(QStringLiteral("ilić"));
    list->click();

    // In the order of the tabs, since the loop's index picks both the tab and the name: page 2 is
    // saved as 3-pretraga.png.
    const QString names[] = { QStringLiteral("1-podaci"), QStringLiteral("2-posete"), QStringLiteral("3-pretraga"),
        QStringLiteral("4-o-programu"), QStringLiteral("5-pomoc") };
    bool ok = true;
    for (int page = 0; page < 5; ++page) {
        // Through the tab, as the user does: the visits page then shows the
        // newest visit.
        QTabBar* tabs = pages->findChild<QTabBar*>();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
        // save() stands on the left of && so that it runs even when ok is already false; one
        // failed picture does not skip the rest.
        ok = save(window, output, names[page]) && ok;
    }

    // A child of the window but on the stack: declared later, it is destroyed first and leaves its
    // parent before the parent deletes its children.
    TPosetaF dialog(&window);
    dialog.PostaviVreme(QStringLiteral("15.12.2026 11:45"));
    dialog.PostaviTekst(QStringLiteral("Kratak opis posete: šta je urađeno i šta je dogovoreno."));
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    ok = save(dialog, output, QStringLiteral("6-pisanje-posete")) && ok;
    dialog.hide();
    window.hide();
    return ok ? 0 : 1;
}

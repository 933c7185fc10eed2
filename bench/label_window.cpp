// SPDX-License-Identifier: GPL-3.0-or-later
// The empty window of empty_window.cpp with one label in the main window's
// font: what any window that shows text pays on top of an empty one (the
// font database, a font loaded and text laid out and drawn). Start-up of the
// real program is also judged against it.
#include "platform/controls/fonts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Belvora"));
    window.setFont(belvora::controls::fontOrStandIn(QStringLiteral("Microsoft Sans Serif"), 11));
    QLabel label(QStringLiteral("Ime i prezime:"), &window);
    label.setGeometry(26, 118, 68, 17);
    window.resize(556, 437);
    window.show();
    return QApplication::exec();
}

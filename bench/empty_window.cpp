// SPDX-License-Identifier: GPL-3.0-or-later
// The least a Qt Widgets program does to put a window on the screen: one
// empty window of the main window's size. Start-up of the real program is
// judged against it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Belvora"));
    window.resize(556, 437);
    window.show();
    return QApplication::exec();
}

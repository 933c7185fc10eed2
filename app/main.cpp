// SPDX-License-Identifier: GPL-3.0-or-later
// Belvora: the program entry.
#include "app/BelvoraJ.h"
#include "platform/controls/message_boxes.h"
#include "platform/runtime/file_system.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The names the desktop knows the program by: the window's class, the
    // menu entry it belongs to and the version it reports. Setting them reads
    // nothing; the program keeps no settings.
    QApplication::setApplicationName(QStringLiteral("Belvora"));
    QApplication::setOrganizationName(QStringLiteral("Belvora"));
    QApplication::setApplicationVersion(QStringLiteral(BELVORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(BELVORA_DESKTOP_ID));

    // No command line is read: Qt gets the program's name alone.
    int brojArgumenata = argc > 0 ? 1 : 0;
    QApplication aplikacija(brojArgumenata, argv);
    QApplication::setKeyboardInputInterval(500);

    belvora::controls::QtMessageBoxes poruke;
    belvora::TBelvoraF BelvoraF(belvora::runtime::executableFolder(), poruke);
    poruke.setParentWidget(&BelvoraF);
    BelvoraF.show();
    return QApplication::exec();
}

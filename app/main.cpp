// SPDX-License-Identifier: GPL-3.0-or-later
// Belvora: the program entry.
#include "app/BelvoraJ.h"
#include "platform/controls/message_boxes.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/memory_policy.h"
#include "platform/runtime/program_folder.h"

#include <QApplication>
#include <QString>

namespace {

// Started from Explorer's view of a ZIP, or from any folder Windows clears
// by itself: the data folder would be made there and lost with it.
const QString NijeRaspakovan =
    QStringLiteral("Program je pokrenut iz arhive ili iz privremene fascikle, koju Windows sam briše: "
                   "podaci se tu ne bi sačuvali.\r\n"
                   "Raspakujte arhivu i pokrenite belvora.exe iz raspakovane fascikle.");

} // namespace

int main(int argc, char** argv)
{
    // Before Qt starts any thread of its own.
    belvora::runtime::shareOneAllocatorArena();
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
    // Checked before the window is made: its construction makes the data
    // folder. Nothing is written on the way out.
    const std::u16string folderIzvrsnog = belvora::runtime::executableFolder();
    if (belvora::runtime::isThrowawayFolder(folderIzvrsnog)) {
        poruke.warning(NijeRaspakovan);
        return 1;
    }
    belvora::TBelvoraF BelvoraF(folderIzvrsnog, poruke);
    // Without the data folder as the working folder every data file would
    // be made wherever the program was started from. The window has told
    // the user already; it is never shown.
    if (!BelvoraF.RadniFolderPostavljen())
        return 1;
    poruke.setParentWidget(&BelvoraF);
    BelvoraF.show();
    return QApplication::exec();
}

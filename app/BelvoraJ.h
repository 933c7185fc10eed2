// SPDX-License-Identifier: GPL-3.0-or-later
// The main window of the program, TBelvoraF: its controls, state and handlers.
#pragma once

#include "data/baza_klijenata.h"
#include "data/prijava_gresaka.h"
#include "platform/controls/edit.h"
#include "platform/controls/image.h"
#include "platform/controls/list_box.h"
#include "platform/controls/memo.h"
#include "platform/controls/message_boxes.h"
#include "platform/controls/page_control.h"
#include "platform/controls/popup_menu.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>

namespace belvora {

class TPosetaF;
namespace test {
struct MainWindowParts;
}

// The main window. It owns all state of a run: the client list, whose entries
// each own one client record; the visit list of the current client; the index
// of the current client; and the clients file, open for the whole run.
// Built and wired in BelvoraJ_izgled.cpp, its behaviour in BelvoraJ.cpp.
// Controls, state and handlers are private: the window is driven through its
// controls, which carry their names as object names.
class TBelvoraF : public QWidget, private PrijavaGresaka {
    Q_OBJECT
public:
    // `folderIzvrsnog` is the folder the data folder "baza" is made in; every
    // message box goes through `poruke`.
    TBelvoraF(const std::u16string& folderIzvrsnog, controls::MessageBoxes& poruke, QWidget* roditelj = nullptr);
    ~TBelvoraF() override;

    static const QString NaslovOProgramu;

    void setVisible(bool vidljiv) override;

protected:
    void closeEvent(QCloseEvent* dogadjaj) override;
    bool eventFilter(QObject* posmatran, QEvent* dogadjaj) override;

private:
    // What tests reach inside: the state, and the operations no control starts.
    friend struct test::MainWindowParts;

    // Window events.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();

    // The end of a session: whether the system may end it now. It asks
    // the exit guard's question, unless one of the window's modal windows is
    // open: the user is in the middle of something there, so the end is
    // refused without a question.
    bool SmeKrajSesije();

    // Messages. Every message box goes through Upozori and Pitaj; none is
    // shown once the session has ended, and a question then counts as
    // neither Yes nor No.
    void PrijaviGresku(const std::u16string& ime, int broj) override;
    void UpozorenjeBaza();
    void Upozori(const QString& tekst);
    controls::MessageBoxes::Answer Pitaj(const QString& tekst);

    // What an action that shows a modal window started on: the current
    // client and the visit list as loaded then. A modal window lets other
    // events in; after it returns the action goes on only while
    // RadnjaTraje says nothing of that has changed and the window has
    // neither closed nor been ended with the session.
    struct Radnja {
        int klijent;
        unsigned ucitavanjePoseta;
    };
    [[nodiscard]] Radnja ZapocniRadnju() const { return { TekuciKlijent, ucitavanjePoseta_ }; }
    [[nodiscard]] bool RadnjaTraje(const Radnja& radnja) const;

    // Clients.
    TKlijent& Klijent(int i) const;
    bool UcitajKlijente();
    bool PrikaziKlijenta();
    void ListaImenaClick();
    void EdImeIPrezimeChange();
    void NovKlijentBClick();
    void UpisPromenaClick();

    // Visits.
    void UcitajPosete(const std::u16string& ime);
    void UpisiPosetu(int i);
    void BrisiPosete(int nacin);
    bool PrikaziPosetu(int i);
    void ListaPosetaClick();
    void IzaberiPoslednju();
    void ListaPosetaKeyUp(int taster);
    void PageControl1Change();
    // The common end of a visit saved in the editor: the entry, the visit
    // text display, the record and the visits file.
    void PrimiPosetu(int i, const TPosetaF& dijalog);
    void NovaPosetaBClick();
    void IzmeneBClick();
    void BrisanjeBClick();

    // Search.
    void IzlistajClick();
    void ListaPretrageClick();

    // Construction and wiring (BelvoraJ_izgled.cpp).
    void NapraviIzgled();
    void NazoviZaCitace();
    void Povezi();
    // Places the window, frame included, at the centre of the whole desktop.
    void Centriraj();

    // The controls, by their names.
    controls::ListBox* const ListaImena;
    controls::PageControl* const PageControl1;
    QWidget* const Podaci;
    QWidget* const Posete;
    QWidget* const Pretraga;
    QWidget* const OProgramu;
    QWidget* const Pomoc;
    QLabel* const STImeIPrezime;
    controls::Edit* const EdImeIPrezime;
    QLabel* const STAdresa;
    controls::Edit* const EdAdresa;
    QLabel* const STTelefon;
    controls::Edit* const EdTelefon;
    QLabel* const STNapomena;
    controls::Memo* const MemNapomena;
    QPushButton* const NovKlijentB;
    QPushButton* const UpisPromena;
    controls::ListBox* const ListaPoseta;
    QFrame* const Panel1;
    QFrame* const Panel2;
    QLabel* const Label1;
    QPushButton* const NovaPosetaB;
    QPushButton* const IzmeneB;
    QPushButton* const BrisanjeB;
    controls::Memo* const NapomenaPosete;
    QLabel* const Label2;
    controls::Edit* const EdDeoImePre;
    QPushButton* const Izlistaj;
    controls::ListBox* const ListaPretrage;
    controls::Image* const Image1;
    QLabel* const StaticText1;
    QLabel* const StaticText3;
    controls::Memo* const Memo1;
    controls::Memo* const Memo2;
    controls::PopupMenu* const PMeniPosete;
    QAction* const NovaM;
    QAction* const IzmeneM;
    QAction* const BrisanjeM;

    // State of the run.
    int TekuciKlijent = 0;
    bool BazaOtvorena = false;
    controls::MessageBoxes& poruke_;
    std::u16string folderIzvrsnog_;
    std::u16string folderPodataka_;
    BazaKlijenata baza_;
    bool prikazan_ = false;
    bool zatvoren_ = false;
    // How many of the window's modal windows (message boxes, the visit
    // editor) are open now.
    int modalnih_ = 0;
    // The session has ended: the application is quitting while the window
    // is still open. The window then closes without the exit guard.
    bool krajSesije_ = false;
    // Counts the loads of the visit list, so that an action can tell that
    // the list it acts on was rebuilt meanwhile.
    unsigned ucitavanjePoseta_ = 0;
};

} // namespace belvora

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

    // Whether the data folder became the working folder at construction.
    // When it did not, the window warned that the program closes, opens no
    // file and writes nothing; the program then ends.
    [[nodiscard]] bool RadniFolderPostavljen() const { return radniFolder_; }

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
    // A write or cut refused because a load of that file stopped early: the
    // records from the stop on were never loaded, so none of them is
    // written, cut or left without its client.
    void PrijaviNeucitan(const std::u16string& ime);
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
    // Puts the current client's recorded text back into one of its inputs,
    // without marking anything modified.
    void VratiIzZapisa(QWidget* unos);
    void NovKlijentBClick();
    void UpisPromenaClick();

    // Visits.
    void UcitajPosete(const std::u16string& ime);
    // The current client's visits-file name; empty with no client.
    [[nodiscard]] std::u16string ImeFajlaPoseta() const;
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
    // Whether a handler may act now: not while one of the window's modal
    // windows is open, whatever reached the handler (a screen reader's
    // press arrives through a timer, which a modal window does not hold).
    [[nodiscard]] bool SmeRukovalac() const { return modalnih_ == 0; }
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
    bool radniFolder_ = false;
    bool zatvoren_ = false;
    // How many of the window's modal windows (message boxes, the visit
    // editor) are open now.
    int modalnih_ = 0;
    // The session has ended: the application is quitting while the window
    // is still open. The window then closes without the exit guard.
    bool krajSesije_ = false;
    // Counts the loads and cuts of the visit list, so that an action can
    // tell that the list it acts on was rebuilt or shortened meanwhile.
    unsigned ucitavanjePoseta_ = 0;
    // Whether the last load of the visit list read the whole file, and how
    // many visits it took. After a load that stopped early only those are
    // written, in place; a visit appended or a cut would land on visits that
    // were never loaded. The next whole load of the list lifts it: the list
    // then matches the file again.
    bool poseteCele_ = true;
    int poseteUcitane_ = 0;
};

} // namespace belvora

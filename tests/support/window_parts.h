// SPDX-License-Identifier: GPL-3.0-or-later
// What window tests and benchmarks reach inside the two windows: their
// controls, found by their object names, and the main window's state and the
// operations no control starts, through the one friend it declares.
#pragma once

#include "app/BelvoraJ.h"
#include "app/PoseteJ.h"

#include <string>

namespace belvora::test {

// A main window's controls by their names. Built after the window; the
// controls live as long as it does.
struct MainWindowParts {
    explicit MainWindowParts(TBelvoraF& window);

    TBelvoraF& window;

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

    // The state of the run, as the window holds it.
    const int& TekuciKlijent;
    const bool& BazaOtvorena;
    [[nodiscard]] const std::u16string& FolderPodataka() const { return window.folderPodataka_; }

    // Handlers and operations run directly: where no control reaches the
    // case a test needs, and where a driver skips the mouse.
    bool FormCloseQuery() { return window.FormCloseQuery(); }
    bool SmeKrajSesije() { return window.SmeKrajSesije(); }
    void ListaImenaClick() { window.ListaImenaClick(); }
    void NovKlijentBClick() { window.NovKlijentBClick(); }
    void UpisPromenaClick() { window.UpisPromenaClick(); }
    void UpisiPosetu(int i) { window.UpisiPosetu(i); }
    void BrisiPosete(int nacin) { window.BrisiPosete(nacin); }
    bool PrikaziPosetu(int i) { return window.PrikaziPosetu(i); }
    void NovaPosetaBClick() { window.NovaPosetaBClick(); }
    void IzmeneBClick() { window.IzmeneBClick(); }
    void IzlistajClick() { window.IzlistajClick(); }
};

// A visit editor's controls by their names.
struct VisitEditorParts {
    explicit VisitEditorParts(TPosetaF& dialog);

    TPosetaF& dialog;

    controls::Edit* const EdVremePosete;
    controls::Memo* const TekstPosete;
    QFrame* const Panel1;
    QPushButton* const SnimiB;
    QPushButton* const OtkaziB;
};

} // namespace belvora::test

// SPDX-License-Identifier: GPL-3.0-or-later
// The two windows' controls found by their object names (window_parts.h).
#include "tests/support/window_parts.h"

#include <QDialog>

namespace belvora::test {

namespace {

// True when `object` lies in a dialog that `window` owns, not in `window`.
bool inDialog(const QObject* object, const QWidget& window)
{
    // The walk starts at the parent, so a dialog is not counted as lying in itself, and stops
    // before `window`, which may be a dialog too. With main window > dialog > Panel1, the walk
    // from Panel1 meets the dialog and gives true.
    for (const QObject* p = object->parent(); p != nullptr && p != &window; p = p->parent()) {
        if (qobject_cast<const QDialog*>(p) != nullptr)
            return true;
    }
    // Reached at `window`, or at the top of the parent chain when `window` is not an ancestor.
    return false;
}

// The control of that type and name in `window` itself, not in a dialog it
// owns. A missing one is a window built wrong: the run stops there.
template <class T> T* named(const QWidget& window, const char* name)
{
    // findChildren searches the whole subtree and matches both type and exact name, so a control
    // of the right name but another type counts as missing. The first match outside a dialog wins;
    // a second one of the same name goes unnoticed.
    for (T* control : window.findChildren<T*>(QString::fromLatin1(name))) {
        if (!inDialog(control, window))
            return control;
    }
    // qFatal ends the process, so the parts never hold a null pointer and tests can use them
    // unchecked.
    qFatal("no control named %s in %s", name, qPrintable(window.objectName()));
}

} // namespace

// The lookups run once, here, so the window must already have built and named its controls.
// TekuciKlijent and BazaOtvorena bind to the window's own members instead of copying them, so a
// test sees later changes through them; the window must outlive this object.
MainWindowParts::MainWindowParts(TBelvoraF& w)
    : window(w)
    , ListaImena(named<controls::ListBox>(w, "ListaImena"))
    , PageControl1(named<controls::PageControl>(w, "PageControl1"))
    , Podaci(named<QWidget>(w, "Podaci"))
    , Posete(named<QWidget>(w, "Posete"))
    , Pretraga(named<QWidget>(w, "Pretraga"))
    , OProgramu(named<QWidget>(w, "OProgramu"))
    , Pomoc(named<QWidget>(w, "Pomoc"))
    , STImeIPrezime(named<QLabel>(w, "STImeIPrezime"))
    , EdImeIPrezime(named<controls::Edit>(w, "EdImeIPrezime"))
    , STAdresa(named<QLabel>(w, "STAdresa"))
    , EdAdresa(named<controls::Edit>(w, "EdAdresa"))
    , STTelefon(named<QLabel>(w, "STTelefon"))
    , EdTelefon(named<controls::Edit>(w, "EdTelefon"))
    , STNapomena(named<QLabel>(w, "STNapomena"))
    , MemNapomena(named<controls::Memo>(w, "MemNapomena"))
    , NovKlijentB(named<QPushButton>(w, "NovKlijentB"))
    , UpisPromena(named<QPushButton>(w, "UpisPromena"))
    , ListaPoseta(named<controls::ListBox>(w, "ListaPoseta"))
    , Panel1(named<QFrame>(w, "Panel1"))
    , Panel2(named<QFrame>(w, "Panel2"))
    , Label1(named<QLabel>(w, "Label1"))
    , NovaPosetaB(named<QPushButton>(w, "NovaPosetaB"))
    , IzmeneB(named<QPushButton>(w, "IzmeneB"))
    , BrisanjeB(named<QPushButton>(w, "BrisanjeB"))
    , NapomenaPosete(named<controls::Memo>(w, "NapomenaPosete"))
    , Label2(named<QLabel>(w, "Label2"))
    , EdDeoImePre(named<controls::Edit>(w, "EdDeoImePre"))
    , Izlistaj(named<QPushButton>(w, "Izlistaj"))
    , ListaPretrage(named<controls::ListBox>(w, "ListaPretrage"))
    , Image1(named<controls::Image>(w, "Image1"))
    , StaticText1(named<QLabel>(w, "StaticText1"))
    , StaticText3(named<QLabel>(w, "StaticText3"))
    , Memo1(named<controls::Memo>(w, "Memo1"))
    , Memo2(named<controls::Memo>(w, "Memo2"))
    , PMeniPosete(named<controls::PopupMenu>(w, "PMeniPosete"))
    , NovaM(named<QAction>(w, "NovaM"))
    , IzmeneM(named<QAction>(w, "IzmeneM"))
    , BrisanjeM(named<QAction>(w, "BrisanjeM"))
    , TekuciKlijent(w.TekuciKlijent)
    , BazaOtvorena(w.BazaOtvorena)
{
}

// The search begins at the dialog itself, so Panel1 here is the editor's own, though the main
// window has a control of that name too.
VisitEditorParts::VisitEditorParts(TPosetaF& d)
    : dialog(d)
    , EdVremePosete(named<controls::Edit>(d, "EdVremePosete"))
    , TekstPosete(named<controls::Memo>(d, "TekstPosete"))
    , Panel1(named<QFrame>(d, "Panel1"))
    , SnimiB(named<QPushButton>(d, "SnimiB"))
    , OtkaziB(named<QPushButton>(d, "OtkaziB"))
{
}

} // namespace belvora::test

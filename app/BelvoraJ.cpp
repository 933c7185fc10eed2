// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's behaviour: its handlers and operations, in the order
// start and stop, messages, clients, visits, search. How the window is built
// and which event runs which handler is in BelvoraJ_izgled.cpp.
#include "app/BelvoraJ.h"

#include "app/PoseteJ.h"
#include "app/tekst.h"
#include "data/fajlovi_poseta.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/upper_case.h"

#include <QCloseEvent>

namespace belvora {

using controls::MessageBoxes;

namespace {

const QString NijeOtvorenaBaza = QStringLiteral("Nije otvorena baza.");
const QString NeMozeFascikla =
    QStringLiteral("Fascikla sa podacima ne može da se koristi.\r\nProgram će biti zatvoren.");

// Counts a modal window of the main window while it is open.
class Modalno {
public:
    // The counter is held by reference, so the object must not outlive the window that owns it.
    // Its scope is the time counted, and leaving that scope by a return or an exception also ends
    // the count.
    explicit Modalno(int& otvorenih)
        : otvorenih_(otvorenih)
    {
        ++otvorenih_;
    }
    ~Modalno() { --otvorenih_; }
    Modalno(const Modalno&) = delete;
    Modalno& operator=(const Modalno&) = delete;

private:
    int& otvorenih_;
};

} // namespace

TBelvoraF::~TBelvoraF() = default;

// ---------------------------------------------------------------- start and stop

void TBelvoraF::FormCreate()
{
    runtime::DateTimeFormats formati = runtime::formats();
    formati.shortDate = u"dd.MM.yyyy";
    formati.longTime = u"HH:mm";
    runtime::setFormats(formati);

    if (folderIzvrsnog_.empty() || folderIzvrsnog_.back() != runtime::pathSeparator)
        folderIzvrsnog_ += runtime::pathSeparator;
    folderPodataka_ = folderIzvrsnog_ + u"baza" + runtime::pathSeparator;
    if (!runtime::directoryExists(folderPodataka_) && !runtime::createDirectory(folderPodataka_))
        folderPodataka_ = folderIzvrsnog_;
    // Every data file name is relative to the data folder from here on.
    // Without it they would be relative to wherever the program was started
    // from, so nothing is opened then.
    radniFolder_ = runtime::setCurrentDirectory(folderPodataka_);
    if (!radniFolder_)
        Upozori(NeMozeFascikla);
}

void TBelvoraF::FormShow()
{
    if (!radniFolder_)
        return;
    TekuciKlijent = 0;
    ListaImena->setFocus();
    BazaOtvorena = baza_.OtvoriBazu();
    UcitajKlijente();
    if (ListaImena->count() > 0) {
        ListaImena->setEntrySelected(TekuciKlijent, true);
        ListaImena->setCurrentEntry(TekuciKlijent);
    }
    Memo1->setWordWrap(true);
    Memo2->setWordWrap(true);
}

bool TBelvoraF::FormCloseQuery()
{
    ListaImena->deselectAll();
    int poslednji = -1;
    for (int i = 0; i < ListaImena->count(); ++i) {
        if (JeIzmenjen(Klijent(i)))
            poslednji = i;
    }
    if (poslednji < 0)
        return true;
    UpisPromena->setEnabled(true);
    if (PageControl1->activePage() == 1)
        PageControl1->setActivePage(0);
    ListaImena->setEntrySelected(poslednji, true);
    ListaImena->setCurrentEntry(poslednji);
    ListaImena->scrollToTop(poslednji);
    ListaImena->setFocus();
    ListaImenaClick();
    return Pitaj(QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?")) != MessageBoxes::Answer::No;
}

void TBelvoraF::FormClose()
{
    if (BazaOtvorena)
        baza_.ZatvoriBazu();
    ListaImena->clear();
    ListaPoseta->clear();
}

void TBelvoraF::closeEvent(QCloseEvent* dogadjaj)
{
    // Once the window has closed or the session has ended, a close is accepted without a question
    // or FormClose.
    if (!zatvoren_ && !krajSesije_) {
        // A close while one of the window's modal windows is open waits for
        // it: the handler that opened it still acts on this window.
        if (modalnih_ > 0) {
            dogadjaj->ignore();
            return;
        }
        // The question runs its own event loop, in which eventFilter can set krajSesije_, so the
        // flag is read again after it.
        const bool sme = FormCloseQuery();
        // The session may have ended while the question was open; then the
        // program ends without FormClose.
        if (!sme && !krajSesije_) {
            dogadjaj->ignore();
            return;
        }
        if (!krajSesije_)
            FormClose();
    }
    // When the session ends the program ends as it is: unsaved changes are
    // dropped, and the clients file closes with the process.
    zatvoren_ = true;
    dogadjaj->accept();
}

bool TBelvoraF::SmeKrajSesije()
{
    // Nothing is left to ask about, so the end of the session is not held up.
    if (zatvoren_ || krajSesije_)
        return true;
    if (modalnih_ > 0)
        return false;
    return FormCloseQuery();
}

// ---------------------------------------------------------------- messages

void TBelvoraF::PrijaviGresku(const std::u16string& ime, int broj)
{
    // The database and the visits-file functions are handed this window as their error reporter.
    // The box is modal, so a caller must expect other events to have run by the time this returns.
    Upozori(QStringLiteral("Fajl greska: ") + QString::number(broj) + QStringLiteral("\r\n") + KaoQString(ime));
}

void TBelvoraF::PrijaviNeucitan(const std::u16string& ime)
{
    Upozori(QStringLiteral("Fajl nije učitan do kraja.\r\n") + KaoQString(ime));
}

void TBelvoraF::UpozorenjeBaza()
{
    Upozori(NijeOtvorenaBaza);
}

void TBelvoraF::Upozori(const QString& tekst)
{
    if (krajSesije_)
        return;
    const Modalno modalno(modalnih_);
    poruke_.warning(tekst);
}

MessageBoxes::Answer TBelvoraF::Pitaj(const QString& tekst)
{
    // Other suits both kinds of caller: FormCloseQuery goes on closing, while BrisanjeBClick,
    // which looks for Yes, deletes nothing.
    if (krajSesije_)
        return MessageBoxes::Answer::Other;
    const Modalno modalno(modalnih_);
    return poruke_.confirm(tekst);
}

bool TBelvoraF::RadnjaTraje(const Radnja& radnja) const
{
    // The index alone would miss a reload of the same client. If an action began with client 3 and
    // load 7, clicking client 3 again makes the load 8, and the action stops.
    return !zatvoren_ && !krajSesije_ && TekuciKlijent == radnja.klijent
        && ucitavanjePoseta_ == radnja.ucitavanjePoseta;
}

// ---------------------------------------------------------------- clients

TKlijent& TBelvoraF::Klijent(int i) const
{
    // The reference leads into the list's own record, so writing through it changes the stored
    // client. The index is not checked here.
    return ListaImena->record<TKlijent>(i);
}

bool TBelvoraF::UcitajKlijente()
{
    if (!BazaOtvorena) {
        UpozorenjeBaza();
        return false;
    }
    bool sve = false;
    ListaImena->addEntriesInBulk([&] {
        // The first callback supplies room for a record inside the list, and the second turns the
        // filled record into an entry captioned with the client's name.
        sve = baza_.CitajKlijente(Odrediste<TKlijent> { [this] { return ListaImena->recordRoom<TKlijent>(); },
            [this](const TKlijent& klijent) { ListaImena->commitEntry(PoljeKaoQString(klijent.ImeIPrezime)); } });
    });
    // Runs even after an incomplete read, so the clients that did load can be used; the returned
    // value still tells how the read went.
    PrikaziKlijenta();
    return sve;
}

bool TBelvoraF::PrikaziKlijenta()
{
    if (!BazaOtvorena) {
        UpozorenjeBaza();
        return false;
    }
    if (ListaImena->count() == 0)
        return false;
    EdImeIPrezime->setReadOnly(false);
    EdTelefon->setReadOnly(false);
    EdAdresa->setReadOnly(false);
    MemNapomena->setReadOnly(false);

    const TKlijent& klijent = Klijent(TekuciKlijent);
    // A client with no name is shown with the focus on its name. The focus
    // moves before the inputs take the client's texts: a screen reader then
    // hears of the move first and announces the input with its label,
    // instead of taking the focus from the texts' changes without a word.
    if (PoljeKaoQString(klijent.ImeIPrezime).isEmpty()) {
        if (PageControl1->activePage() != 0)
            PageControl1->setActivePage(0);
        EdImeIPrezime->setFocus();
    }
    // Showing a client never marks it as modified.
    const auto prikazi = [](auto* unos, const QString& tekst) {
        unos->setChangeAttached(false);
        unos->setText(tekst);
        unos->setChangeAttached(true);
    };
    prikazi(EdImeIPrezime, PoljeKaoQString(klijent.ImeIPrezime));
    prikazi(EdTelefon, KaoQString(CitajTekst(klijent.Telefon)));
    prikazi(EdAdresa, KaoQString(CitajTekst(klijent.Adresa)));
    prikazi(MemNapomena, KaoQString(CitajTekst(klijent.Napomena)));
    UpisPromena->setEnabled(JeIzmenjen(klijent));
    UcitajPosete(CitajTekst(klijent.FajlPoseta));
    return true;
}

void TBelvoraF::ListaImenaClick()
{
    // With several clients selected the first one is shown. With none, the current client stays
    // and is shown again.
    const int prvi = ListaImena->firstSelected();
    if (prvi >= 0)
        TekuciKlijent = prvi;
    PrikaziKlijenta();
}

void TBelvoraF::EdImeIPrezimeChange()
{
    UpisPromena->setEnabled(true);
    // Without a matching entry there is no record to write to.
    if (TekuciKlijent >= ListaImena->count())
        return;
    ListaImena->replaceText(TekuciKlijent, EdImeIPrezime->text());
    TKlijent& klijent = Klijent(TekuciKlijent);
    // All four inputs share this handler and it is not told which one changed, so every field is
    // copied.
    UpisiTekst(klijent.ImeIPrezime, KaoU16(EdImeIPrezime->text()));
    UpisiTekst(klijent.Telefon, KaoU16(EdTelefon->text()));
    UpisiTekst(klijent.Adresa, KaoU16(EdAdresa->text()));
    UpisiTekst(klijent.Napomena, KaoU16(MemNapomena->text()));
    klijent.Izmenjen = 1;
}

void TBelvoraF::VratiIzZapisa(QWidget* unos)
{
    QString tekst;
    if (TekuciKlijent < ListaImena->count()) {
        const TKlijent& klijent = Klijent(TekuciKlijent);
        if (unos == EdImeIPrezime)
            tekst = PoljeKaoQString(klijent.ImeIPrezime);
        else if (unos == EdTelefon)
            tekst = KaoQString(CitajTekst(klijent.Telefon));
        else if (unos == EdAdresa)
            tekst = KaoQString(CitajTekst(klijent.Adresa));
        else
            tekst = KaoQString(CitajTekst(klijent.Napomena));
    }
    if (unos == MemNapomena) {
        MemNapomena->setChangeAttached(false);
        MemNapomena->setText(tekst);
        MemNapomena->setChangeAttached(true);
        return;
    }
    auto* polje = static_cast<controls::Edit*>(unos);
    polje->setChangeAttached(false);
    polje->setText(tekst);
    polje->setChangeAttached(true);
}

void TBelvoraF::NovKlijentBClick()
{
    TKlijent klijent = NultiKlijent();
    klijent.Izmenjen = 1;
    const int poslednji = ListaImena->addEntry(PoljeKaoQString(klijent.ImeIPrezime), klijent);
    const int prvi = ListaImena->firstSelected();
    if (prvi >= 0)
        ListaImena->setEntrySelected(prvi, false);
    ListaImena->setEntrySelected(poslednji, true);
    ListaImena->setCurrentEntry(poslednji);
    ListaImena->showEntry(poslednji);
    TekuciKlijent = poslednji;
    PrikaziKlijenta();
}

void TBelvoraF::UpisPromenaClick()
{
    UpisPromena->setEnabled(false);
    if (!BazaOtvorena) {
        UpozorenjeBaza();
        return;
    }
    // Refused before a visits file is made for it: a client past the stop
    // of the load would take the place of one that was never loaded.
    if (!baza_.SmeUpis(TekuciKlijent)) {
        PrijaviNeucitan(BazaKlijenata::ImeFajla);
        UpisPromena->setEnabled(true);
        return;
    }
    baza_.Pozicioniraj(TekuciKlijent);
    TKlijent& klijent = Klijent(TekuciKlijent);
    klijent.Izmenjen = 0;
    TKlijent bafer = klijent;
    const std::u16string ime = CitajTekst(bafer.FajlPoseta);
    // A name that is not a plain visits-file name is never looked at, so the
    // client gets a fresh one.
    if (!JeImeFajlaPoseta(ime) || !runtime::fileExists(ime)) {
        // Another running copy may take a free name before we create it; then
        // the next free name is taken.
        constexpr int najvisePokusaja = 100;
        IshodPravljenja ishod = IshodPravljenja::ImeZauzeto;
        const Radnja radnja = ZapocniRadnju();
        for (int pokusaj = 0; pokusaj < najvisePokusaja && ishod == IshodPravljenja::ImeZauzeto; ++pokusaj) {
            const std::u16string novo = NadjiSlobodnoIme();
            UpisiTekst(bafer.FajlPoseta, novo);
            ishod = NapraviFajlPoseta(novo, *this);
        }
        // A failure was shown in a message box; a session that ended
        // meanwhile ends the save too.
        if (!RadnjaTraje(radnja))
            return;
        if (ishod == IshodPravljenja::Napravljen)
            klijent = bafer;
        else
            bafer.FajlPoseta[0] = u'\0';
    }
    if (const int broj = baza_.Upisi(bafer)) {
        PrijaviGresku(BazaKlijenata::ImeFajla, broj);
        UpisPromena->setEnabled(true);
        klijent.Izmenjen = 1;
    }
}

// ---------------------------------------------------------------- visits

void TBelvoraF::UcitajPosete(const std::u16string& ime)
{
    ++ucitavanjePoseta_;
    ListaPoseta->clear();
    NapomenaPosete->setText(QString());
    poseteCele_ = true;
    poseteUcitane_ = 0;
    if (ime.empty())
        return;
    ListaPoseta->addEntriesInBulk([&] {
        poseteCele_ = CitajFajlPoseta(ime, *this,
            Odrediste<TPoseta> { [this] { return ListaPoseta->recordRoom<TPoseta>(); },
                [this](const TPoseta& poseta) { ListaPoseta->commitEntry(PoljeKaoQString(poseta.Vreme)); } });
    });
    poseteUcitane_ = ListaPoseta->count();
}

std::u16string TBelvoraF::ImeFajlaPoseta() const
{
    return ListaImena->count() > 0 ? CitajTekst(Klijent(TekuciKlijent).FajlPoseta) : u"";
}

void TBelvoraF::UpisiPosetu(int i)
{
    if (ListaImena->count() == 0 || i < 0 || i >= ListaPoseta->count())
        return;
    const std::u16string ime = ImeFajlaPoseta();
    if (!poseteCele_ && i >= poseteUcitane_) {
        PrijaviNeucitan(ime);
        return;
    }
    UpisiUFajlPoseta(ime, i, ListaPoseta->record<TPoseta>(i), *this);
}

void TBelvoraF::BrisiPosete(int nacin)
{
    const int broj = ListaPoseta->count();
    if (broj == 0)
        return;
    const std::u16string ime = ImeFajlaPoseta();
    // The cut is made at the list's count, which after a load that stopped
    // early is not the file's.
    if (!poseteCele_) {
        PrijaviNeucitan(ime);
        return;
    }
    ++ucitavanjePoseta_;
    const auto kako = nacin == 1 ? NacinBrisanja::Poslednja : NacinBrisanja::Sve;
    if (SeciFajlPoseta(ime, kako, broj, *this)) {
        if (kako == NacinBrisanja::Poslednja)
            ListaPoseta->removeEntry(broj - 1);
        else
            ListaPoseta->clear();
    }
    const int prvi = ListaPoseta->firstSelected();
    if (prvi >= 0)
        ListaPoseta->setEntrySelected(prvi, false);
    NapomenaPosete->setText(QString());
}

bool TBelvoraF::PrikaziPosetu(int i)
{
    // Cleared first, so an index out of range leaves the display empty instead of showing another
    // visit's text.
    NapomenaPosete->setText(QString());
    if (i < 0 || i >= ListaPoseta->count())
        return false;
    NapomenaPosete->setText(KaoQString(CitajTekst(ListaPoseta->record<TPoseta>(i).Tekst)));
    return true;
}

void TBelvoraF::ListaPosetaClick()
{
    const int prvi = ListaPoseta->firstSelected();
    if (prvi >= 0)
        PrikaziPosetu(prvi);
}

void TBelvoraF::IzaberiPoslednju()
{
    const int poslednja = ListaPoseta->count() - 1;
    ListaPoseta->setEntrySelected(poslednja, true);
    ListaPoseta->setCurrentEntry(poslednja);
    ListaPosetaClick();
    ListaPoseta->scrollToTop(poslednja);
}

void TBelvoraF::ListaPosetaKeyUp(int taster)
{
    // Tab moves the focus when pressed, so its release arrives at the list just entered. A visit
    // is then chosen unless one already is.
    if ((taster == Qt::Key_Tab || taster == Qt::Key_Backtab) && ListaPoseta->count() > 0
        && !ListaPoseta->hasSelection())
        IzaberiPoslednju();
}

void TBelvoraF::PageControl1Change()
{
    if (PageControl1->activePage() == 1 && ListaPoseta->count() > 0 && !ListaPoseta->hasSelection())
        IzaberiPoslednju();
}

void TBelvoraF::PrimiPosetu(int i, const TPosetaF& dijalog)
{
    if (i < 0 || i >= ListaPoseta->count())
        return;
    ListaPoseta->replaceText(i, dijalog.Vreme());
    NapomenaPosete->setText(dijalog.Tekst());
    TPoseta& poseta = ListaPoseta->record<TPoseta>(i);
    poseta = NultaPoseta();
    UpisiTekst(poseta.Vreme, KaoU16(ListaPoseta->entryText(i)));
    UpisiTekst(poseta.Tekst, KaoU16(NapomenaPosete->text()));
    UpisiPosetu(i);
}

void TBelvoraF::NovaPosetaBClick()
{
    if (ListaImena->count() == 0)
        return;
    if (JeIzmenjen(Klijent(TekuciKlijent))) {
        Upozori(QStringLiteral("Podaci tekućeg korisnika nisu upisani."));
        return;
    }
    // A visit appended after a load that stopped early would land on the
    // first one that was not loaded.
    if (!poseteCele_) {
        PrijaviNeucitan(ImeFajlaPoseta());
        return;
    }
    TPoseta poseta = NultaPoseta();
    UpisiTekst(poseta.Vreme, runtime::formatGeneralDateTime(runtime::now()));
    const int i = ListaPoseta->addEntry(PoljeKaoQString(poseta.Vreme), poseta);
    NapomenaPosete->setText(QString());
    const Radnja radnja = ZapocniRadnju();
    {
        TPosetaF dijalog(this);
        dijalog.PostaviVreme(ListaPoseta->entryText(i));
        dijalog.PostaviTekst(KaoQString(CitajTekst(poseta.Tekst)));
        dijalog.Status = 0;
        {
            const Modalno modalno(modalnih_);
            dijalog.exec();
        }
        if (!RadnjaTraje(radnja))
            return;
        if (dijalog.Status == 1) {
            PrimiPosetu(i, dijalog);
            const int prvi = ListaPoseta->firstSelected();
            if (prvi >= 0)
                ListaPoseta->setEntrySelected(prvi, false);
            ListaPoseta->setEntrySelected(i, true);
            ListaPoseta->setCurrentEntry(i);
        } else {
            ListaPoseta->removeEntry(i);
        }
    }
    if (ListaPoseta->hasSelection())
        ListaPosetaClick();
}

void TBelvoraF::IzmeneBClick()
{
    if (ListaPoseta->count() == 0)
        return;
    // With nothing selected the last visit is edited; with several, the first of them.
    if (!ListaPoseta->hasSelection())
        ListaPoseta->setEntrySelected(ListaPoseta->count() - 1, true);
    if (!ListaPoseta->hasSelection())
        return;
    const int i = ListaPoseta->firstSelected();
    const Radnja radnja = ZapocniRadnju();
    {
        TPosetaF dijalog(this);
        dijalog.PostaviVreme(ListaPoseta->entryText(i));
        dijalog.PostaviTekst(KaoQString(CitajTekst(ListaPoseta->record<TPoseta>(i).Tekst)));
        dijalog.Status = 0;
        {
            const Modalno modalno(modalnih_);
            dijalog.exec();
        }
        if (!RadnjaTraje(radnja))
            return;
        if (dijalog.Status == 1)
            PrimiPosetu(i, dijalog);
    }
    if (ListaPoseta->hasSelection())
        ListaPosetaClick();
}

void TBelvoraF::BrisanjeBClick()
{
    if (!poseteCele_) {
        PrijaviNeucitan(ImeFajlaPoseta());
        return;
    }
    // What is deleted is decided on the client the questions were asked
    // about, or not at all.
    const Radnja radnja = ZapocniRadnju();
    int nacin = 0;
    if (Pitaj(QStringLiteral("Brisanje poslednje posete?")) == MessageBoxes::Answer::Yes)
        nacin = 1;
    else if (RadnjaTraje(radnja) && Pitaj(QStringLiteral("Brisanje svih poseta?")) == MessageBoxes::Answer::Yes)
        nacin = 2;
    if (!RadnjaTraje(radnja))
        return;
    if (nacin != 0)
        BrisiPosete(nacin);
    if (ListaPoseta->hasSelection())
        ListaPosetaClick();
}

// ---------------------------------------------------------------- search

void TBelvoraF::IzlistajClick()
{
    ListaPretrage->clear();
    // Both sides are compared in upper case, so "mar" finds "Marko" and "Tamara".
    const std::u16string trazeno = runtime::toUpperKeepLength(KaoU16(EdDeoImePre->text()));
    // An empty search text never matches.
    if (trazeno.empty())
        return;
    // One buffer serves all the names, which saves a new string for each client.
    std::u16string velikim;
    ListaPretrage->addEntriesInBulk([&] {
        for (int i = 0; i < ListaImena->count(); ++i) {
            const QString ime = ListaImena->entryText(i);
            runtime::toUpperKeepLength(KaoU16Pogled(ime), velikim);
            // Clients with the same name each add a line; choosing any of those lines selects them
            // all.
            if (velikim.find(trazeno) != std::u16string::npos)
                ListaPretrage->addEntry(ime);
        }
    });
}

void TBelvoraF::ListaPretrageClick()
{
    const int izabran = ListaPretrage->firstSelected();
    if (izabran < 0)
        return;
    // Every client with exactly that name ends up selected, every other one
    // deselected, and the list scrolled to the last of them.
    const int poslednji = ListaImena->selectEntriesWithText(ListaPretrage->entryText(izabran));
    if (poslednji >= 0) {
        ListaImena->setCurrentEntry(poslednji);
        ListaImena->scrollToTop(poslednji);
    }
}

} // namespace belvora

#include "app/BelvoraJ.h"

#include "app/PoseteJ.h"
#include "app/tekst.h"
#include "data/fajlovi_poseta.h"
#include "platform/controls/fonts.h"
#include "platform/runtime/date_time.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/upper_case.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

// The icon lives in this library's resources, which a static library must
// register itself.
static void registerResources()
{
    Q_INIT_RESOURCE(belvora);
}

namespace belvora {

using controls::MessageBoxes;

const QString TBelvoraF::NaslovOProgramu = QStringLiteral("O programu");

namespace {

const QString NijeOtvorenaBaza = QStringLiteral("Nije otvorena baza.");

QFont pismo(int pikseli)
{
    return controls::fontOrStandIn(QStringLiteral("Microsoft Sans Serif"), pikseli);
}

template <class T> T* imenovan(T* kontrola, const char* ime)
{
    kontrola->setObjectName(QString::fromLatin1(ime));
    return kontrola;
}

QLabel* natpis(QWidget* roditelj, const char* ime, const QString& tekst, QRect mesto)
{
    auto* label = imenovan(new QLabel(tekst, roditelj), ime);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(mesto);
    return label;
}

QPushButton* dugme(QWidget* roditelj, const char* ime, const QString& tekst, QRect mesto)
{
    auto* button = imenovan(new QPushButton(tekst, roditelj), ime);
    button->setGeometry(mesto);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

controls::Edit* polje(QWidget* roditelj, const char* ime, QRect mesto, int najvise)
{
    auto* edit = imenovan(new controls::Edit(roditelj), ime);
    edit->setGeometry(mesto);
    edit->setMaxUnits(najvise);
    return edit;
}

// A panel with a raised bevel one pixel wide, whatever the style.
QFrame* panel(QWidget* roditelj, const char* ime)
{
    auto* frame = imenovan(new QFrame(roditelj), ime);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(1);
    return frame;
}

QWidget* strana(const char* ime)
{
    return imenovan(new QWidget, ime);
}

const QString TekstMemo1 = QStringLiteral("Autor ne preuzima bilo kakvu odgovornost za korišćenje ovog programa! Kao "
                                          "što su sigurnost podataka i slično.");

QString TekstMemo2()
{
    const QStringList redovi = {
        QStringLiteral("Program je namenjen evidenciji klijenata. Vođenjem evidencije o podacima klijenata daje "
                       "mogućnost opisa svake pojedinačne posete."),
        QString(),
        QStringLiteral("Strane:"),
        QStringLiteral("1. Podaci - Podaci o klijentima."),
        QStringLiteral("2. Posete - Posete za izabranog korisnika u listi iznad."),
        QStringLiteral("3. Pretraga - Pretraživanje liste korinika po imenu i selektovanje u listi iznad."),
        QStringLiteral("4. ") + TBelvoraF::NaslovOProgramu + QStringLiteral(" - Podaci o programu."),
        QStringLiteral("5. Pomoć - U vezi programa."),
        QString(),
        QStringLiteral("Pretragom se može pronaći korisnik po delu svog imena ili prezimena u slučaju da je spisak "
                       "poduži."),
        QString(),
        QStringLiteral("Podaci se zapisuju u poddirektorijumu /baza. Fajlovi u ovom direktorijumu se mogu povremeno "
                       "arhivirati ili praviti kopiije i na taj način čuvati."),
    };
    return redovi.join(QStringLiteral("\r\n"));
}

} // namespace

TBelvoraF::TBelvoraF(const std::u16string& folderOfExecutable, MessageBoxes& poruke, QWidget* parent)
    : QWidget(parent)
    , ListaImena(imenovan(new controls::ListBox(this), "ListaImena"))
    , PageControl1(imenovan(new controls::PageControl(this), "PageControl1"))
    , Podaci(strana("Podaci"))
    , Posete(strana("Posete"))
    , Pretraga(strana("Pretraga"))
    , OProgramu(strana("OProgramu"))
    , Pomoc(strana("Pomoc"))
    , STImeIPrezime(natpis(Podaci, "STImeIPrezime", QStringLiteral("Ime i prezime:"), { 26, 21, 68, 17 }))
    , EdImeIPrezime(polje(Podaci, "EdImeIPrezime", { 157, 17, 369, 21 }, 100))
    , STAdresa(natpis(Podaci, "STAdresa", QStringLiteral("Adresa:"), { 55, 56, 40, 17 }))
    , EdAdresa(polje(Podaci, "EdAdresa", { 157, 52, 369, 21 }, 100))
    , STTelefon(natpis(Podaci, "STTelefon", QStringLiteral("Telefon:"), { 53, 95, 43, 17 }))
    , EdTelefon(polje(Podaci, "EdTelefon", { 157, 91, 177, 21 }, 50))
    , STNapomena(natpis(Podaci, "STNapomena", QStringLiteral("Napomena:"), { 38, 140, 59, 17 }))
    , MemNapomena(imenovan(new controls::Memo(Podaci), "MemNapomena"))
    , NovKlijentB(dugme(Podaci, "NovKlijentB", QStringLiteral("Nov klijent"), { 22, 232, 75, 25 }))
    , UpisPromena(dugme(Podaci, "UpisPromena", QStringLiteral("Upis promena"), { 22, 272, 75, 25 }))
    , ListaPoseta(imenovan(new controls::ListBox(Posete), "ListaPoseta"))
    , Panel1(panel(Posete, "Panel1"))
    , Panel2(panel(Panel1, "Panel2"))
    , Label1(natpis(Panel2, "Label1", QStringLiteral("Opis:"), { 8, 22, 24, 13 }))
    , NovaPosetaB(dugme(Panel2, "NovaPosetaB", QStringLiteral("Nova"), { 168, 10, 75, 25 }))
    , IzmeneB(dugme(Panel2, "IzmeneB", QStringLiteral("Izmene"), { 257, 10, 75, 25 }))
    , BrisanjeB(dugme(Panel2, "BrisanjeB", QStringLiteral("Brisanje"), { 346, 10, 75, 25 }))
    , NapomenaPosete(imenovan(new controls::Memo(Panel1), "NapomenaPosete"))
    , Label2(natpis(Pretraga, "Label2", QStringLiteral("Deo imena ili prezimena:"), { 32, 56, 114, 13 }))
    , EdDeoImePre(polje(Pretraga, "EdDeoImePre", { 184, 48, 121, 21 }, 0))
    , Izlistaj(dugme(Pretraga, "Izlistaj", QStringLiteral("Izlistaj"), { 368, 46, 75, 25 }))
    , ListaPretrage(imenovan(new controls::ListBox(Pretraga), "ListaPretrage"))
    , Image1(imenovan(new controls::Image(OProgramu), "Image1"))
    , StaticText1(natpis(OProgramu, "StaticText1", QStringLiteral("Belvora"), { 120, 48, 119, 24 }))
    , StaticText3(natpis(OProgramu, "StaticText3", QStringLiteral("Autor: Tim Belvora"), { 120, 88, 128, 17 }))
    , Memo1(imenovan(new controls::Memo(OProgramu), "Memo1"))
    , Memo2(imenovan(new controls::Memo(Pomoc), "Memo2"))
    , PMeniPosete(imenovan(new controls::PopupMenu(this), "PMeniPosete"))
    , NovaM(imenovan(PMeniPosete->addItem(QStringLiteral("Nova"), QKeySequence(Qt::Key_Insert)), "NovaM"))
    , IzmeneM(imenovan(PMeniPosete->addItem(QStringLiteral("Izmene"), QKeySequence(Qt::Key_Backspace)), "IzmeneM"))
    , BrisanjeM(imenovan(PMeniPosete->addItem(QStringLiteral("Brisanje"), QKeySequence(Qt::Key_Delete)), "BrisanjeM"))
    , poruke_(poruke)
    , folderIzvrsnog_(folderOfExecutable)
    , baza_(*this)
{
    setObjectName(QStringLiteral("BelvoraF"));
    registerResources();
    napraviIzgled();
    povezi();
    FormCreate();
}

TBelvoraF::~TBelvoraF() = default;

void TBelvoraF::napraviIzgled()
{
    setWindowTitle(QStringLiteral("Belvora"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/belvora/belvora.png")));
    setFont(pismo(11));
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, paleta.color(QPalette::Button));
    setPalette(paleta);
    setAutoFillBackground(true);

    auto* prozor = new QVBoxLayout(this);
    prozor->setContentsMargins(0, 0, 0, 0);
    prozor->setSpacing(0);
    ListaImena->setFixedHeight(97);
    ListaImena->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListaImena->setItemHeight(13);
    prozor->addWidget(ListaImena);
    prozor->addWidget(PageControl1, 1);

    PageControl1->addPage(Podaci, QStringLiteral("Podaci"));
    PageControl1->addPage(Posete, QStringLiteral("Posete"));
    PageControl1->addPage(Pretraga, QStringLiteral("Pretraga"));
    PageControl1->addPage(OProgramu, NaslovOProgramu);
    PageControl1->addPage(Pomoc, QStringLiteral("Pomoć"));
    PageControl1->setActivePage(0);

    // The data page: the inputs stay read-only until a client is first shown.
    MemNapomena->setGeometry(157, 140, 369, 161);
    MemNapomena->setMaxUnits(2000);
    MemNapomena->setWordWrap(true);
    for (QWidget* unos :
        { static_cast<QWidget*>(EdImeIPrezime), static_cast<QWidget*>(EdAdresa), static_cast<QWidget*>(EdTelefon) })
        static_cast<controls::Edit*>(unos)->setReadOnly(true);
    MemNapomena->setReadOnly(true);
    UpisPromena->setEnabled(false);
    setTabOrder(EdImeIPrezime, EdAdresa);
    setTabOrder(EdAdresa, EdTelefon);
    setTabOrder(EdTelefon, MemNapomena);
    setTabOrder(MemNapomena, UpisPromena);
    setTabOrder(UpisPromena, NovKlijentB);

    // The visits page: the list follows the width, the panel takes the rest.
    auto* posete = new QVBoxLayout(Posete);
    posete->setContentsMargins(0, 0, 0, 0);
    posete->setSpacing(0);
    ListaPoseta->setFixedHeight(97);
    ListaPoseta->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListaPoseta->setItemHeight(13);
    posete->addWidget(ListaPoseta);
    posete->addWidget(Panel1, 1);
    // Inside the panel's bevel: the buttons' panel on top, the visit text
    // under it.
    auto* panel1 = new QVBoxLayout(Panel1);
    panel1->setContentsMargins(0, 0, 0, 0);
    panel1->setSpacing(0);
    Panel2->setFixedHeight(41);
    panel1->addWidget(Panel2);
    panel1->addWidget(NapomenaPosete, 1);
    NapomenaPosete->setMaxUnits(2000);
    NapomenaPosete->setReadOnly(true);
    NapomenaPosete->setWordWrap(true);
    setTabOrder(ListaPoseta, NovaPosetaB);
    setTabOrder(NovaPosetaB, IzmeneB);
    setTabOrder(IzmeneB, BrisanjeB);
    setTabOrder(BrisanjeB, NapomenaPosete);
    for (QWidget* kontrola : { static_cast<QWidget*>(ListaPoseta), static_cast<QWidget*>(NovaPosetaB),
             static_cast<QWidget*>(IzmeneB), static_cast<QWidget*>(BrisanjeB) })
        PMeniPosete->attachTo(kontrola);

    // The search page.
    ListaPretrage->setGeometry(32, 104, 497, 185);
    ListaPretrage->setSelectionMode(QAbstractItemView::SingleSelection);
    ListaPretrage->setItemHeight(13);
    setTabOrder(EdDeoImePre, Izlistaj);
    setTabOrder(Izlistaj, ListaPretrage);

    // The about and help pages. Their memos can be typed in; nothing typed
    // there is kept. Word wrap is turned on when the window is first shown.
    Image1->setGeometry(24, 40, 32, 32);
    Image1->load(QStringLiteral(":/belvora/belvora.svg"));
    StaticText1->setFont(pismo(16));
    Memo1->setGeometry(120, 200, 275, 57);
    Memo1->setText(TekstMemo1);
    Memo2->setGeometry(48, 40, 465, 241);
    Memo2->setText(TekstMemo2());

    // Where the window's font is not installed a wider one stands in; a
    // static text then grows to the right instead of being clipped.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && label->sizeHint().width() > label->width())
            label->resize(label->sizeHint().width(), label->height());
    }

    setTabOrder(ListaImena, PageControl1);
    resize(556, 437);
    nazoviZaCitace();
}

void TBelvoraF::nazoviZaCitace()
{
    // A screen reader announces each input by the static text in front of
    // it, and the lists and memos that have none by a name of their own.
    const auto nazovi = [](QWidget* kontrola, const QString& ime) { kontrola->setAccessibleName(ime); };
    const auto uzNatpis = [&](QLabel* natpis, QWidget* kontrola) {
        natpis->setBuddy(kontrola);
        QString ime = natpis->text();
        if (ime.endsWith(u':'))
            ime.chop(1);
        nazovi(kontrola, ime);
    };
    uzNatpis(STImeIPrezime, EdImeIPrezime);
    uzNatpis(STAdresa, EdAdresa);
    uzNatpis(STTelefon, EdTelefon);
    uzNatpis(STNapomena, MemNapomena);
    uzNatpis(Label2, EdDeoImePre);
    nazovi(ListaImena, QStringLiteral("Klijenti"));
    nazovi(ListaPoseta, QStringLiteral("Posete"));
    nazovi(NapomenaPosete, QStringLiteral("Opis posete"));
    nazovi(ListaPretrage, QStringLiteral("Rezultati pretrage"));
    nazovi(Image1, QStringLiteral("Belvora"));
    nazovi(Memo1, NaslovOProgramu);
    nazovi(Memo2, QStringLiteral("Pomoć"));
}

void TBelvoraF::povezi()
{
    connect(ListaImena, &controls::ListBox::userClicked, this, &TBelvoraF::ListaImenaClick);
    for (controls::Edit* unos : { EdImeIPrezime, EdTelefon, EdAdresa })
        connect(unos, &controls::Edit::changed, this, &TBelvoraF::EdImeIPrezimeChange);
    connect(MemNapomena, &controls::Memo::changed, this, &TBelvoraF::EdImeIPrezimeChange);
    connect(NovKlijentB, &QPushButton::clicked, this, &TBelvoraF::NovKlijentBClick);
    connect(UpisPromena, &QPushButton::clicked, this, &TBelvoraF::UpisPromenaClick);

    connect(PageControl1, &controls::PageControl::userChanged, this, &TBelvoraF::PageControl1Change);
    connect(ListaPoseta, &controls::ListBox::userClicked, this, &TBelvoraF::ListaPosetaClick);
    ListaPoseta->installEventFilter(this);
    connect(NovaPosetaB, &QPushButton::clicked, this, &TBelvoraF::NovaPosetaBClick);
    connect(IzmeneB, &QPushButton::clicked, this, &TBelvoraF::IzmeneBClick);
    connect(BrisanjeB, &QPushButton::clicked, this, &TBelvoraF::BrisanjeBClick);
    connect(NovaM, &QAction::triggered, this, &TBelvoraF::NovaPosetaBClick);
    connect(IzmeneM, &QAction::triggered, this, &TBelvoraF::IzmeneBClick);
    connect(BrisanjeM, &QAction::triggered, this, &TBelvoraF::BrisanjeBClick);

    connect(Izlistaj, &QPushButton::clicked, this, &TBelvoraF::IzlistajClick);
    connect(ListaPretrage, &controls::ListBox::userClicked, this, &TBelvoraF::ListaPretrageClick);

#ifndef QT_NO_SESSIONMANAGER
    // A log-off or shut-down asks the same question as closing the window;
    // answering No refuses it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& sesija) {
        if (zatvoren_ || !sesija.allowsInteraction())
            return;
        if (!FormCloseQuery())
            sesija.cancel();
        sesija.release();
    });
#endif
}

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
    runtime::setCurrentDirectory(folderPodataka_);
}

void TBelvoraF::setVisible(bool visible)
{
    // The first show runs FormShow first, so that its messages come before
    // the window.
    const bool prvi = visible && !prikazan_;
    if (prvi) {
        prikazan_ = true;
        FormShow();
        centriraj();
    }
    QWidget::setVisible(visible);
    // The frame is known once the window is shown, where the platform tells
    // it at once; the whole window, frame included, is centred.
    if (prvi && frameGeometry().size() != size())
        centriraj();
}

void TBelvoraF::centriraj()
{
    QRect desktop;
    for (const QScreen* ekran : QGuiApplication::screens())
        desktop = desktop.united(ekran->geometry());
    if (desktop.isEmpty())
        return;
    const QSize okvir = frameGeometry().size();
    move(desktop.center() - QPoint((okvir.width() - 1) / 2, (okvir.height() - 1) / 2));
}

void TBelvoraF::FormShow()
{
    TekuciKlijent = 0;
    ListaImena->setFocus();
    BazaOtvorena = baza_.OtvoriBazu();
    UcitajKlijente();
    if (ListaImena->count() > 0)
        ListaImena->setEntrySelected(TekuciKlijent, true);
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
    ListaImena->scrollToTop(poslednji);
    ListaImena->setFocus();
    ListaImenaClick();
    return poruke_.confirm(QStringLiteral("Nisu upisane sve izmene.  Ipak izlaz?")) != MessageBoxes::Answer::No;
}

void TBelvoraF::FormClose()
{
    if (BazaOtvorena)
        baza_.ZatvoriBazu();
    ListaImena->clear();
    ListaPoseta->clear();
}

void TBelvoraF::closeEvent(QCloseEvent* event)
{
    if (!zatvoren_) {
        if (!FormCloseQuery()) {
            event->ignore();
            return;
        }
        zatvoren_ = true;
        FormClose();
    }
    event->accept();
}

// ---------------------------------------------------------------- messages

void TBelvoraF::PrijaviGresku(const std::u16string& ime, int broj)
{
    poruke_.warning(QStringLiteral("Fajl greska: ") + QString::number(broj) + QStringLiteral("\r\n") + q(ime));
}

void TBelvoraF::UpozorenjeBaza()
{
    poruke_.warning(NijeOtvorenaBaza);
}

TKlijent& TBelvoraF::Klijent(int i) const
{
    return ListaImena->record<TKlijent>(i);
}

// ---------------------------------------------------------------- clients

bool TBelvoraF::UcitajKlijente()
{
    if (!BazaOtvorena) {
        UpozorenjeBaza();
        return false;
    }
    bool sve = false;
    ListaImena->addEntriesInBulk([&] {
        sve = baza_.CitajKlijente(Odrediste<TKlijent> { [this] { return ListaImena->recordRoom<TKlijent>(); },
            [this](const TKlijent& klijent) { ListaImena->commitEntry(qPolje(klijent.ImeIPrezime)); } });
    });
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
    // Showing a client never marks it as modified.
    const auto prikazi = [](auto* unos, const QString& tekst) {
        unos->setChangeAttached(false);
        unos->setText(tekst);
        unos->setChangeAttached(true);
    };
    prikazi(EdImeIPrezime, qPolje(klijent.ImeIPrezime));
    prikazi(EdTelefon, q(CitajTekst(klijent.Telefon)));
    prikazi(EdAdresa, q(CitajTekst(klijent.Adresa)));
    prikazi(MemNapomena, q(CitajTekst(klijent.Napomena)));
    UpisPromena->setEnabled(JeIzmenjen(klijent));
    UcitajPosete(CitajTekst(klijent.FajlPoseta));

    if (EdImeIPrezime->text().isEmpty()) {
        if (PageControl1->activePage() != 0)
            PageControl1->setActivePage(0);
        EdImeIPrezime->setFocus();
    }
    return true;
}

void TBelvoraF::ListaImenaClick()
{
    const int prvi = ListaImena->firstSelected();
    if (prvi >= 0)
        TekuciKlijent = prvi;
    PrikaziKlijenta();
}

void TBelvoraF::EdImeIPrezimeChange()
{
    UpisPromena->setEnabled(true);
    if (TekuciKlijent >= ListaImena->count())
        return;
    ListaImena->replaceText(TekuciKlijent, EdImeIPrezime->text());
    TKlijent& klijent = Klijent(TekuciKlijent);
    UpisiTekst(klijent.ImeIPrezime, u(EdImeIPrezime->text()));
    UpisiTekst(klijent.Telefon, u(EdTelefon->text()));
    UpisiTekst(klijent.Adresa, u(EdAdresa->text()));
    UpisiTekst(klijent.Napomena, u(MemNapomena->text()));
    klijent.Izmenjen = 1;
}

void TBelvoraF::NovKlijentBClick()
{
    TKlijent klijent = NultiKlijent();
    klijent.Izmenjen = 1;
    const int poslednji = ListaImena->addEntry(qPolje(klijent.ImeIPrezime), klijent);
    const int prvi = ListaImena->firstSelected();
    if (prvi >= 0)
        ListaImena->setEntrySelected(prvi, false);
    ListaImena->setEntrySelected(poslednji, true);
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
        for (int pokusaj = 0; pokusaj < najvisePokusaja && ishod == IshodPravljenja::ImeZauzeto; ++pokusaj) {
            const std::u16string novo = NadjiSlobodnoIme();
            UpisiTekst(bafer.FajlPoseta, novo);
            ishod = NapraviFajlPoseta(novo, *this);
        }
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
    ListaPoseta->clear();
    NapomenaPosete->setText(QString());
    if (ime.empty())
        return;
    ListaPoseta->addEntriesInBulk([&] {
        CitajFajlPoseta(ime, *this,
            Odrediste<TPoseta> { [this] { return ListaPoseta->recordRoom<TPoseta>(); },
                [this](const TPoseta& poseta) { ListaPoseta->commitEntry(qPolje(poseta.Vreme)); } });
    });
}

void TBelvoraF::UpisiPosetu(int i)
{
    if (ListaImena->count() == 0)
        return;
    const std::u16string ime = CitajTekst(Klijent(TekuciKlijent).FajlPoseta);
    UpisiUFajlPoseta(ime, i, ListaPoseta->record<TPoseta>(i), *this);
}

void TBelvoraF::BrisiPosete(int nacin)
{
    const int broj = ListaPoseta->count();
    if (broj == 0)
        return;
    const std::u16string ime = ListaImena->count() > 0 ? CitajTekst(Klijent(TekuciKlijent).FajlPoseta) : u"";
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
    NapomenaPosete->setText(QString());
    if (i < 0 || i >= ListaPoseta->count())
        return false;
    NapomenaPosete->setText(q(CitajTekst(ListaPoseta->record<TPoseta>(i).Tekst)));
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
    ListaPosetaClick();
    ListaPoseta->scrollToTop(poslednja);
}

void TBelvoraF::ListaPosetaKeyUp(int key)
{
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && ListaPoseta->count() > 0 && !ListaPoseta->hasSelection())
        IzaberiPoslednju();
}

bool TBelvoraF::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListaPoseta && event->type() == QEvent::KeyRelease) {
        const auto* taster = static_cast<QKeyEvent*>(event);
        if (!taster->isAutoRepeat())
            ListaPosetaKeyUp(taster->key());
    }
    return QWidget::eventFilter(watched, event);
}

void TBelvoraF::PageControl1Change()
{
    if (PageControl1->activePage() == 1 && ListaPoseta->count() > 0 && !ListaPoseta->hasSelection())
        IzaberiPoslednju();
}

void TBelvoraF::PrimiPosetu(int i, const TPosetaF& dijalog)
{
    ListaPoseta->replaceText(i, dijalog.EdVremePosete->text());
    NapomenaPosete->setText(dijalog.TekstPosete->text());
    TPoseta& poseta = ListaPoseta->record<TPoseta>(i);
    poseta = NultaPoseta();
    UpisiTekst(poseta.Vreme, u(ListaPoseta->entryText(i)));
    UpisiTekst(poseta.Tekst, u(NapomenaPosete->text()));
    UpisiPosetu(i);
}

void TBelvoraF::NovaPosetaBClick()
{
    if (ListaImena->count() == 0)
        return;
    if (JeIzmenjen(Klijent(TekuciKlijent))) {
        poruke_.warning(QStringLiteral("Podaci tekućeg korisnika nisu upisani."));
        return;
    }
    TPoseta poseta = NultaPoseta();
    UpisiTekst(poseta.Vreme, runtime::formatGeneralDateTime(runtime::now()));
    const int i = ListaPoseta->addEntry(qPolje(poseta.Vreme), poseta);
    NapomenaPosete->setText(QString());
    {
        TPosetaF dijalog(this);
        dijalog.EdVremePosete->setText(ListaPoseta->entryText(i));
        dijalog.TekstPosete->setText(q(CitajTekst(poseta.Tekst)));
        dijalog.Status = 0;
        dijalog.exec();
        if (dijalog.Status == 1) {
            PrimiPosetu(i, dijalog);
            const int prvi = ListaPoseta->firstSelected();
            if (prvi >= 0)
                ListaPoseta->setEntrySelected(prvi, false);
            ListaPoseta->setEntrySelected(i, true);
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
    if (!ListaPoseta->hasSelection())
        ListaPoseta->setEntrySelected(ListaPoseta->count() - 1, true);
    if (!ListaPoseta->hasSelection())
        return;
    const int i = ListaPoseta->firstSelected();
    {
        TPosetaF dijalog(this);
        dijalog.EdVremePosete->setText(ListaPoseta->entryText(i));
        dijalog.TekstPosete->setText(q(CitajTekst(ListaPoseta->record<TPoseta>(i).Tekst)));
        dijalog.Status = 0;
        dijalog.exec();
        if (dijalog.Status == 1)
            PrimiPosetu(i, dijalog);
    }
    if (ListaPoseta->hasSelection())
        ListaPosetaClick();
}

void TBelvoraF::BrisanjeBClick()
{
    if (poruke_.confirm(QStringLiteral("Brisanje poslednje posete?")) == MessageBoxes::Answer::Yes)
        BrisiPosete(1);
    else if (poruke_.confirm(QStringLiteral("Brisanje svih poseta?")) == MessageBoxes::Answer::Yes)
        BrisiPosete(2);
    if (ListaPoseta->hasSelection())
        ListaPosetaClick();
}

// ---------------------------------------------------------------- search

void TBelvoraF::IzlistajClick()
{
    ListaPretrage->clear();
    const std::u16string trazeno = runtime::toUpperKeepLength(u(EdDeoImePre->text()));
    // An empty search text never matches.
    if (trazeno.empty())
        return;
    std::u16string velikim;
    ListaPretrage->addEntriesInBulk([&] {
        for (int i = 0; i < ListaImena->count(); ++i) {
            const QString ime = ListaImena->entryText(i);
            const std::u16string_view tekst(
                reinterpret_cast<const char16_t*>(ime.utf16()), static_cast<std::size_t>(ime.size()));
            runtime::toUpperKeepLength(tekst, velikim);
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
    const QString ime = ListaPretrage->entryText(izabran);
    // Every client with exactly that name ends up selected, every other one
    // deselected, and the list scrolled to the last of them.
    QItemSelection izbor;
    int poslednji = -1;
    for (int i = 0; i < ListaImena->count(); ++i) {
        if (ListaImena->entryText(i) == ime) {
            const QModelIndex indeks = ListaImena->model()->index(i, 0);
            izbor.select(indeks, indeks);
            poslednji = i;
        }
    }
    ListaImena->selectionModel()->select(izbor, QItemSelectionModel::ClearAndSelect);
    if (poslednji >= 0)
        ListaImena->scrollToTop(poslednji);
}

} // namespace belvora

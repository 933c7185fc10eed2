// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's construction and wiring: its controls, their places,
// tab order and names for screen readers, and which handler each event runs.
// What the handlers do is in BelvoraJ.cpp.
#include "app/BelvoraJ.h"

#include "app/izgled.h"
#include "platform/controls/accessible_roles.h"
#include "platform/controls/fonts.h"
#include "platform/controls/locale_watch.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QVBoxLayout>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif

// The icon lives in this library's resources, which a static library must
// register itself.
static void RegistrujResurse()
{
    Q_INIT_RESOURCE(belvora);
}

namespace belvora {

const QString TBelvoraF::NaslovOProgramu = QStringLiteral("O programu");

namespace {

// The window's icon. Its pixels are kept as they are in memory, stored
// without compression, so that they are shown as they stand instead of being
// decoded from a PNG on the way to the first frame; should they ever be
// missing or of another size, the PNG they were made from stands in.
QIcon IkonaProzora()
{
    constexpr int strana = 256;
    const QResource piksela(QStringLiteral(":/belvora/belvora-256.argb"));
    // One little-endian word a pixel, as the icon's script writes them. The
    // pixmap keeps them unpremultiplied, as the X server's icon property
    // takes them, so they are not converted there and back.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && piksela.compressionAlgorithm() == QResource::NoCompression
        && piksela.size() == qint64 { strana } * strana * 4)
        return QIcon(QPixmap::fromImage(
            QImage(piksela.data(), strana, strana, strana * 4, QImage::Format_ARGB32), Qt::NoFormatConversion));
    return QIcon(QStringLiteral(":/belvora/belvora.png"));
}

QFont Pismo(int pikseli)
{
    return controls::fontOrStandIn(QStringLiteral("Microsoft Sans Serif"), pikseli);
}

QLabel* Natpis(QWidget* roditelj, const char* ime, const QString& tekst, QRect mesto)
{
    auto* natpis = Imenovan(new QLabel(tekst, roditelj), ime);
    natpis->setTextFormat(Qt::PlainText);
    natpis->setGeometry(mesto);
    return natpis;
}

controls::Edit* Polje(QWidget* roditelj, const char* ime, QRect mesto, int najvise)
{
    auto* polje = Imenovan(new controls::Edit(roditelj), ime);
    polje->setGeometry(mesto);
    polje->setMaxUnits(najvise);
    return polje;
}

// A panel with a raised bevel one pixel wide, whatever the style.
QFrame* Panel(QWidget* roditelj, const char* ime)
{
    auto* okvir = Imenovan(new QFrame(roditelj), ime);
    okvir->setFrameShape(QFrame::Panel);
    okvir->setFrameShadow(QFrame::Raised);
    okvir->setLineWidth(1);
    return okvir;
}

// Where the window's font is not installed a wider one stands in; a static
// text then grows to the right instead of being clipped. With the font itself
// (on Windows) every static text keeps its own size. Fitting a page again
// changes nothing.
void UklopiNatpise(const QWidget* strana)
{
    if (strana == nullptr)
        return;
    for (QLabel* natpis : strana->findChildren<QLabel*>()) {
        if (!natpis->text().isEmpty() && !controls::isOwnFamily(natpis->font())
            && natpis->sizeHint().width() > natpis->width())
            natpis->resize(natpis->sizeHint().width(), natpis->height());
    }
}

// The window takes its font before any of its controls is made, so that each
// control is made in it and lays its text out in it from the start. (Qt's
// line edit alone first lays out its empty text in the application's font.)
QWidget* UPismuProzora(QWidget* prozor)
{
    prozor->setFont(Pismo(11));
    return prozor;
}

// A page is made on its own and joins the window when it is added to the page
// control; it is made in the window's font for the same reason.
QWidget* Strana(const QWidget* prozor, const char* ime)
{
    auto* strana = Imenovan(new QWidget, ime);
    strana->setFont(prozor->font());
    return strana;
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

TBelvoraF::TBelvoraF(const std::u16string& folderIzvrsnog, controls::MessageBoxes& poruke, QWidget* roditelj)
    : QWidget(roditelj)
    , ListaImena(Imenovan(new controls::ListBox(UPismuProzora(this)), "ListaImena"))
    , PageControl1(Imenovan(new controls::PageControl(this), "PageControl1"))
    , Podaci(Strana(this, "Podaci"))
    , Posete(Strana(this, "Posete"))
    , Pretraga(Strana(this, "Pretraga"))
    , OProgramu(Strana(this, "OProgramu"))
    , Pomoc(Strana(this, "Pomoc"))
    , STImeIPrezime(Natpis(Podaci, "STImeIPrezime", QStringLiteral("Ime i prezime:"), { 26, 21, 68, 17 }))
    , EdImeIPrezime(Polje(Podaci, "EdImeIPrezime", { 157, 17, 369, 21 }, 100))
    , STAdresa(Natpis(Podaci, "STAdresa", QStringLiteral("Adresa:"), { 55, 56, 40, 17 }))
    , EdAdresa(Polje(Podaci, "EdAdresa", { 157, 52, 369, 21 }, 100))
    , STTelefon(Natpis(Podaci, "STTelefon", QStringLiteral("Telefon:"), { 53, 95, 43, 17 }))
    , EdTelefon(Polje(Podaci, "EdTelefon", { 157, 91, 177, 21 }, 50))
    , STNapomena(Natpis(Podaci, "STNapomena", QStringLiteral("Napomena:"), { 38, 140, 59, 17 }))
    , MemNapomena(Imenovan(new controls::Memo(Podaci), "MemNapomena"))
    , NovKlijentB(Dugme(Podaci, "NovKlijentB", QStringLiteral("Nov klijent"), { 22, 232, 75, 25 }))
    , UpisPromena(Dugme(Podaci, "UpisPromena", QStringLiteral("Upis promena"), { 22, 272, 75, 25 }))
    , ListaPoseta(Imenovan(new controls::ListBox(Posete), "ListaPoseta"))
    , Panel1(Panel(Posete, "Panel1"))
    , Panel2(Panel(Panel1, "Panel2"))
    , Label1(Natpis(Panel2, "Label1", QStringLiteral("Opis:"), { 8, 22, 24, 13 }))
    , NovaPosetaB(Dugme(Panel2, "NovaPosetaB", QStringLiteral("Nova"), { 168, 10, 75, 25 }))
    , IzmeneB(Dugme(Panel2, "IzmeneB", QStringLiteral("Izmene"), { 257, 10, 75, 25 }))
    , BrisanjeB(Dugme(Panel2, "BrisanjeB", QStringLiteral("Brisanje"), { 346, 10, 75, 25 }))
    , NapomenaPosete(Imenovan(new controls::Memo(Panel1), "NapomenaPosete"))
    , Label2(Natpis(Pretraga, "Label2", QStringLiteral("Deo imena ili prezimena:"), { 32, 56, 114, 13 }))
    , EdDeoImePre(Polje(Pretraga, "EdDeoImePre", { 184, 48, 121, 21 }, 0))
    , Izlistaj(Dugme(Pretraga, "Izlistaj", QStringLiteral("Izlistaj"), { 368, 46, 75, 25 }))
    , ListaPretrage(Imenovan(new controls::ListBox(Pretraga), "ListaPretrage"))
    , Image1(Imenovan(new controls::Image(OProgramu), "Image1"))
    , StaticText1(Natpis(OProgramu, "StaticText1", QStringLiteral("Belvora"), { 120, 48, 119, 24 }))
    , StaticText3(Natpis(OProgramu, "StaticText3", QStringLiteral("Autor: Tim Belvora"), { 120, 88, 128, 17 }))
    , Memo1(Imenovan(new controls::Memo(OProgramu), "Memo1"))
    , Memo2(Imenovan(new controls::Memo(Pomoc), "Memo2"))
    , PMeniPosete(Imenovan(new controls::PopupMenu(this), "PMeniPosete"))
    , NovaM(Imenovan(PMeniPosete->addItem(QStringLiteral("Nova"), QKeySequence(Qt::Key_Insert)), "NovaM"))
    , IzmeneM(Imenovan(PMeniPosete->addItem(QStringLiteral("Izmene"), QKeySequence(Qt::Key_Backspace)), "IzmeneM"))
    , BrisanjeM(Imenovan(PMeniPosete->addItem(QStringLiteral("Brisanje"), QKeySequence(Qt::Key_Delete)), "BrisanjeM"))
    , poruke_(poruke)
    , folderIzvrsnog_(folderIzvrsnog)
    , baza_(*this)
{
    setObjectName(QStringLiteral("BelvoraF"));
    RegistrujResurse();
    controls::installAccessibleRoles();
    NapraviIzgled();
    Povezi();
    // New regional settings reload the date and time formats, from then on
    // over the ones FormCreate sets.
    controls::watchLocaleChanges();
    FormCreate();
}

void TBelvoraF::NapraviIzgled()
{
    setWindowTitle(QStringLiteral("Belvora"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(IkonaProzora());
    // The font was set first of all (UPismuProzora).
    PozadinaDugmeta(this);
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
    auto* uPanelu = new QVBoxLayout(Panel1);
    uPanelu->setContentsMargins(0, 0, 0, 0);
    uPanelu->setSpacing(0);
    Panel2->setFixedHeight(41);
    uPanelu->addWidget(Panel2);
    uPanelu->addWidget(NapomenaPosete, 1);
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
    // The icon's picture, rendered for every usual screen scale.
    QStringList slike;
    for (const int piksela : { 32, 40, 48, 56, 64, 80, 96, 128 })
        slike << QStringLiteral(":/belvora/belvora-%1.png").arg(piksela);
    Image1->setPicture(slike);
    StaticText1->setFont(Pismo(16));
    Memo1->setGeometry(120, 200, 275, 57);
    Memo1->setText(TekstMemo1);
    Memo2->setGeometry(48, 40, 465, 241);
    Memo2->setText(TekstMemo2());

    // A page's static texts are fitted to their font when the page comes to
    // the front: the first frame measures only the ones it shows, and the
    // about page's title font is not loaded before it is needed.
    UklopiNatpise(PageControl1->currentWidget());
    connect(PageControl1, &QTabWidget::currentChanged, PageControl1,
        [strane = PageControl1](int strana) { UklopiNatpise(strane->widget(strana)); });

    setTabOrder(ListaImena, PageControl1);
    resize(556, 437);
    NazoviZaCitace();
}

void TBelvoraF::NazoviZaCitace()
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

void TBelvoraF::Povezi()
{
    // Every handler runs only while no modal window of this window is open:
    // a modal window holds the mouse and keyboard of this one, but not a
    // screen reader's press, which reaches a button through a timer, nor a
    // change made through the accessibility interface.
    const auto kad = [this](void (TBelvoraF::*rukovalac)()) {
        return [this, rukovalac] {
            if (SmeRukovalac())
                (this->*rukovalac)();
        };
    };
    // A list's entry selected through assistive technology is a click on
    // it, refused while a modal window is open as a click would be.
    for (controls::ListBox* lista : { ListaImena, ListaPoseta, ListaPretrage })
        lista->setAssistiveGuard([this] { return SmeRukovalac(); });
    // So is a page switch (a tab's press).
    PageControl1->setSwitchGuard([this] { return SmeRukovalac(); });
    connect(ListaImena, &controls::ListBox::userClicked, this, kad(&TBelvoraF::ListaImenaClick));
    // A client's input changed while a modal window is open (only assistive
    // technology can) is refused: the input takes the record's text back,
    // so that what is shown is what is recorded.
    const auto promena = [this](QWidget* unos) {
        return [this, unos] {
            if (SmeRukovalac())
                EdImeIPrezimeChange();
            else
                VratiIzZapisa(unos);
        };
    };
    for (controls::Edit* unos : { EdImeIPrezime, EdTelefon, EdAdresa })
        connect(unos, &controls::Edit::changed, this, promena(unos));
    connect(MemNapomena, &controls::Memo::changed, this, promena(MemNapomena));
    connect(NovKlijentB, &QPushButton::clicked, this, kad(&TBelvoraF::NovKlijentBClick));
    connect(UpisPromena, &QPushButton::clicked, this, kad(&TBelvoraF::UpisPromenaClick));

    connect(PageControl1, &controls::PageControl::userChanged, this, kad(&TBelvoraF::PageControl1Change));
    connect(ListaPoseta, &controls::ListBox::userClicked, this, kad(&TBelvoraF::ListaPosetaClick));
    ListaPoseta->installEventFilter(this);
    connect(NovaPosetaB, &QPushButton::clicked, this, kad(&TBelvoraF::NovaPosetaBClick));
    connect(IzmeneB, &QPushButton::clicked, this, kad(&TBelvoraF::IzmeneBClick));
    connect(BrisanjeB, &QPushButton::clicked, this, kad(&TBelvoraF::BrisanjeBClick));
    connect(NovaM, &QAction::triggered, this, kad(&TBelvoraF::NovaPosetaBClick));
    connect(IzmeneM, &QAction::triggered, this, kad(&TBelvoraF::IzmeneBClick));
    connect(BrisanjeM, &QAction::triggered, this, kad(&TBelvoraF::BrisanjeBClick));

    connect(Izlistaj, &QPushButton::clicked, this, kad(&TBelvoraF::IzlistajClick));
    connect(ListaPretrage, &controls::ListBox::userClicked, this, kad(&TBelvoraF::ListaPretrageClick));

#ifndef QT_NO_SESSIONMANAGER
    // A log-off or shut-down asks the same question as closing the window;
    // answering No refuses it.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& sesija) {
        if (zatvoren_ || !sesija.allowsInteraction())
            return;
        if (!SmeKrajSesije())
            sesija.cancel();
        sesija.release();
    });
#endif
    // The application quits while the window is open only when the session
    // ends (the program itself quits only once its window has closed): see
    // eventFilter.
    qApp->installEventFilter(this);
}

void TBelvoraF::setVisible(bool vidljiv)
{
    // The first show runs FormShow first, so that its messages come before
    // the window.
    const bool prvi = vidljiv && !prikazan_;
    if (prvi) {
        prikazan_ = true;
        FormShow();
        Centriraj();
    }
    QWidget::setVisible(vidljiv);
    // The frame is known once the window is shown, where the platform tells
    // it at once; the whole window, frame included, is centred.
    if (prvi && frameGeometry().size() != size())
        Centriraj();
}

void TBelvoraF::Centriraj()
{
    QRect radnaPovrsina;
    for (const QScreen* ekran : QGuiApplication::screens())
        radnaPovrsina = radnaPovrsina.united(ekran->geometry());
    if (radnaPovrsina.isEmpty())
        return;
    const QSize okvir = frameGeometry().size();
    move(radnaPovrsina.center() - QPoint((okvir.width() - 1) / 2, (okvir.height() - 1) / 2));
}

// A key let go in the visit list runs ListaPosetaKeyUp. The application
// told to quit while the window is still open means that the session is
// ending and the window is about to be closed with every other one: that
// close then ends the program without the exit guard, which ran, if at all,
// when the system asked whether the session might end.
bool TBelvoraF::eventFilter(QObject* posmatran, QEvent* dogadjaj)
{
    if (dogadjaj->type() == QEvent::Quit && posmatran == qApp && !zatvoren_)
        krajSesije_ = true;
    if (posmatran == ListaPoseta && dogadjaj->type() == QEvent::KeyRelease) {
        const auto* taster = static_cast<QKeyEvent*>(dogadjaj);
        if (!taster->isAutoRepeat() && SmeRukovalac())
            ListaPosetaKeyUp(taster->key());
    }
    return QWidget::eventFilter(posmatran, dogadjaj);
}

} // namespace belvora

#include "app/PoseteJ.h"

#include "platform/controls/fonts.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace belvora {

namespace {

QPushButton* dugme(QWidget* roditelj, const char* ime, const QString& tekst, QRect mesto)
{
    auto* button = new QPushButton(tekst, roditelj);
    button->setObjectName(QString::fromLatin1(ime));
    button->setGeometry(mesto);
    // No default button: Enter must not close the dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

TPosetaF::TPosetaF(QWidget* parent)
    : QDialog(parent)
    , EdVremePosete(new controls::Edit(this))
    , TekstPosete(new controls::Memo(this))
    , Panel1(new QFrame(this))
    , SnimiB(dugme(Panel1, "SnimiB", QStringLiteral("Snimi"), { 24, 8, 75, 25 }))
    , OtkaziB(dugme(Panel1, "OtkaziB", QStringLiteral("Otkaži"), { 105, 8, 75, 25 }))
{
    setObjectName(QStringLiteral("PosetaF"));
    setWindowTitle(QStringLiteral("Pisanje posete"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    setFont(controls::fontOrStandIn(QStringLiteral("Tahoma"), 11));
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, paleta.color(QPalette::Button));
    setPalette(paleta);

    EdVremePosete->setObjectName(QStringLiteral("EdVremePosete"));
    EdVremePosete->setFixedHeight(21);
    TekstPosete->setObjectName(QStringLiteral("TekstPosete"));
    TekstPosete->setMaxUnits(2000);
    TekstPosete->setWordWrap(true);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setFixedHeight(41);

    auto* izgled = new QVBoxLayout(this);
    izgled->setContentsMargins(0, 0, 0, 0);
    izgled->setSpacing(0);
    izgled->addWidget(EdVremePosete);
    izgled->addWidget(TekstPosete, 1);
    izgled->addWidget(Panel1);

    // What a screen reader announces for the two inputs.
    EdVremePosete->setAccessibleName(QStringLiteral("Vreme posete"));
    TekstPosete->setAccessibleName(QStringLiteral("Tekst posete"));

    setTabOrder(EdVremePosete, TekstPosete);
    setTabOrder(TekstPosete, SnimiB);
    setTabOrder(SnimiB, OtkaziB);

    connect(SnimiB, &QPushButton::clicked, this, &TPosetaF::SnimiBClick);
    connect(OtkaziB, &QPushButton::clicked, this, &TPosetaF::OtkaziBClick);
    resize(542, 322);
}

void TPosetaF::SnimiBClick()
{
    Status = 1;
    accept();
}

void TPosetaF::OtkaziBClick()
{
    Status = 2;
    reject();
}

void TPosetaF::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TPosetaF::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Typing replaces the label.
    EdVremePosete->setFocus();
    EdVremePosete->selectAll();
}

} // namespace belvora

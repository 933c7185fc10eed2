// SPDX-License-Identifier: GPL-3.0-or-later
// The visit editor TPosetaF: how it is built, then what its buttons and keys
// do. Small enough to stay one file.
#include "app/PoseteJ.h"

#include "app/izgled.h"
#include "platform/controls/fonts.h"

#include <QKeyEvent>
#include <QVBoxLayout>

namespace belvora {

TPosetaF::TPosetaF(QWidget* roditelj)
    : QDialog(roditelj)
    , EdVremePosete(Imenovan(new controls::Edit(this), "EdVremePosete"))
    , TekstPosete(Imenovan(new controls::Memo(this), "TekstPosete"))
    , Panel1(Imenovan(new QFrame(this), "Panel1"))
    // No default button: Enter must not close the dialog.
    , SnimiB(Dugme(Panel1, "SnimiB", QStringLiteral("Snimi"), { 24, 8, 75, 25 }))
    , OtkaziB(Dugme(Panel1, "OtkaziB", QStringLiteral("Otkaži"), { 105, 8, 75, 25 }))
{
    setObjectName(QStringLiteral("PosetaF"));
    setWindowTitle(QStringLiteral("Pisanje posete"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
        | Qt::WindowCloseButtonHint);
    setFont(controls::fontOrStandIn(QStringLiteral("Tahoma"), 11));
    PozadinaDugmeta(this);

    EdVremePosete->setFixedHeight(21);
    TekstPosete->setMaxUnits(2000);
    TekstPosete->setWordWrap(true);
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

void TPosetaF::keyPressEvent(QKeyEvent* dogadjaj)
{
    // Enter and Esc do nothing here.
    switch (dogadjaj->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        dogadjaj->accept();
        return;
    default:
        QDialog::keyPressEvent(dogadjaj);
    }
}

void TPosetaF::showEvent(QShowEvent* dogadjaj)
{
    QDialog::showEvent(dogadjaj);
    // Typing replaces the label.
    EdVremePosete->setFocus();
    EdVremePosete->selectAllOnNextFocus();
}

} // namespace belvora

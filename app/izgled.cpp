// SPDX-License-Identifier: GPL-3.0-or-later
// What both windows are built from (izgled.h).
#include "app/izgled.h"

#include <QPalette>

namespace belvora {

QPushButton* Dugme(QWidget* roditelj, const char* ime, const QString& tekst, QRect mesto)
{
    auto* dugme = Imenovan(new QPushButton(tekst, roditelj), ime);
    dugme->setGeometry(mesto);
    // Qt turns auto-default on for buttons inside a QDialog, where Enter could then click one.
    dugme->setAutoDefault(false);
    dugme->setDefault(false);
    return dugme;
}

void PozadinaDugmeta(QWidget* prozor)
{
    // This is a copy, so the changed Window colour takes effect only through setPalette below.
    QPalette paleta = prozor->palette();
    paleta.setColor(QPalette::Window, paleta.color(QPalette::Button));
    prozor->setPalette(paleta);
}

} // namespace belvora

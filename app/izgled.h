// SPDX-License-Identifier: GPL-3.0-or-later
// What both windows are built from: named controls, buttons that are never a
// default button, and the button-face background.
#pragma once

#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace belvora {

// Gives the control its name as its object name, by which it is found.
template <class T> T* Imenovan(T* kontrola, const char* ime)
{
    kontrola->setObjectName(QString::fromLatin1(ime));
    return kontrola;
}

// A named button at a fixed place. It is no default button: Enter never
// clicks it.
QPushButton* Dugme(QWidget* roditelj, const char* ime, const QString& tekst, QRect mesto);

// The window's background takes the colour of a button's face.
void PozadinaDugmeta(QWidget* prozor);

} // namespace belvora

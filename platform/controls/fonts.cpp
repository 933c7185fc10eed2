// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the windows ask for, with a stand-in of nearly the same widths
// where a font is not installed.
#include "platform/controls/fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace belvora::controls {

namespace {

struct StandIn {
    const char* family;
    // Per cent of the stand-in's own width that matches the family's.
    int stretch;
};

// Liberation Sans (Arimo on some systems) draws Arial's widths. Microsoft
// Sans Serif is about 7 % narrower at the small sizes the windows use;
// Tahoma is close to Arial.
constexpr StandIn standIns[] = {
    { "Microsoft Sans Serif", 93 },
    { "Tahoma", 100 },
};

} // namespace

QFont fontOrStandIn(const QString& family, int pixels)
{
    static const bool substitutes = [] {
        for (const StandIn& standIn : standIns) {
            QFont::insertSubstitutions(
                QString::fromLatin1(standIn.family), { QStringLiteral("Liberation Sans"), QStringLiteral("Arimo") });
        }
        return true;
    }();
    Q_UNUSED(substitutes);

    QFont font(family);
    font.setPixelSize(pixels);
    // Which family draws follows from the installed families alone: the
    // family itself when it is installed, else the first of its substitutes
    // that is. Asking QFontInfo instead would load the font at this size only
    // to learn its name, and the narrowed font drawn afterwards once more.
    const QStringList installed = QFontDatabase::families();
    const bool standInDraws = !installed.contains(family, Qt::CaseInsensitive)
        && (installed.contains(QStringLiteral("Liberation Sans"), Qt::CaseInsensitive)
            || installed.contains(QStringLiteral("Arimo"), Qt::CaseInsensitive));
    if (standInDraws) {
        for (const StandIn& standIn : standIns) {
            if (family == QLatin1String(standIn.family) && standIn.stretch != 100)
                font.setStretch(standIn.stretch);
        }
    }
    return font;
}

bool isOwnFamily(const QFont& font)
{
    return QFontDatabase::families().contains(font.family(), Qt::CaseInsensitive);
}

} // namespace belvora::controls

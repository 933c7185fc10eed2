// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the windows ask for, with a stand-in of nearly the same widths
// where a font is not installed.
#pragma once

#include <QFont>
#include <QString>

namespace belvora::controls {

// `family` at `pixels` pixels high. Where the family is missing (Windows
// fonts on Linux), a metric-compatible sans-serif stands in, narrowed where
// its letters are wider, so that captions keep to the places the layout
// gives them.
QFont fontOrStandIn(const QString& family, int pixels);

// Whether `font` is drawn in its own family, not a stand-in: true on Windows,
// where the windows' fonts come with the system.
bool isOwnFamily(const QFont& font);

} // namespace belvora::controls

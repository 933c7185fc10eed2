// SPDX-License-Identifier: GPL-3.0-or-later
// Where a text may be cut: never between the two halves of a surrogate pair.
#pragma once

#include <QString>

namespace belvora::controls {

// True when a cut before `index` would separate a high surrogate from the low
// surrogate that follows it.
inline bool splitsSurrogatePair(const QString& text, qsizetype index)
{
    return index > 0 && index < text.size() && text[index - 1].isHighSurrogate() && text[index].isLowSurrogate();
}

} // namespace belvora::controls

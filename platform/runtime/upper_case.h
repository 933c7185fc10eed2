// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Upper case that keeps a text's length.

#include <string>
#include <string_view>

namespace belvora::runtime {

// Upper-cases a text character by character with the operating system's
// fixed Unicode case table, the same under every language setting. The result
// has the length of the input: a character whose upper-case form would need a
// different number of UTF-16 units stays as it is, and a lone surrogate is
// kept.
std::u16string toUpperKeepLength(std::u16string_view text);
// The same into `out`, whose memory is reused: for upper-casing many texts in
// a row without an allocation for each.
void toUpperKeepLength(std::u16string_view text, std::u16string& out);

} // namespace belvora::runtime

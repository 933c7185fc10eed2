// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing the text fields of records, and the zero records.
#include "data/zapisi.h"

#include "platform/runtime/utf16.h"

#include <algorithm>
#include <cstring>

namespace belvora {

std::u16string CitajTekst(const char16_t* field, std::size_t width)
{
    // Without a NUL, find returns field + width, so a full field needs no terminator.
    const char16_t* end = std::find(field, field + width, u'\0');
    return { field, end };
}

void UpisiTekst(char16_t* field, std::size_t width, std::u16string_view text)
{
    // Width 4 with a surrogate pair at units 3 and 4 gives n = 3; n > 0 keeps n - 1 from wrapping.
    std::size_t n = std::min(text.size(), width);
    if (n > 0 && runtime::isPairAt(text, n - 1) && n < text.size())
        --n;
    std::copy_n(text.data(), n, field);
    // Otherwise the tail of a longer earlier text would stay in the record's bytes.
    std::fill(field + n, field + width, u'\0');
}

TKlijent NultiKlijent()
{
    TKlijent client;
    std::memset(&client, 0, sizeof client);
    return client;
}

TPoseta NultaPoseta()
{
    // Indeterminate until the memset fills all 4108 bytes.
    TPoseta visit;
    std::memset(&visit, 0, sizeof visit);
    return visit;
}

} // namespace belvora

#include "data/zapisi.h"

#include <algorithm>
#include <cstring>

namespace belvora {

std::u16string CitajTekst(const char16_t* field, std::size_t width)
{
    const char16_t* end = std::find(field, field + width, u'\0');
    return { field, end };
}

void UpisiTekst(char16_t* field, std::size_t width, std::u16string_view text)
{
    std::size_t n = std::min(text.size(), width);
    if (n < text.size() && n > 0) {
        const char16_t last = text[n - 1];
        const char16_t next = text[n];
        if (last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF)
            --n;
    }
    std::copy_n(text.data(), n, field);
    std::fill(field + n, field + width, u'\0');
}

TKlijent NultiKlijent()
{
    TKlijent klijent;
    std::memset(&klijent, 0, sizeof klijent);
    return klijent;
}

TPoseta NultaPoseta()
{
    TPoseta poseta;
    std::memset(&poseta, 0, sizeof poseta);
    return poseta;
}

} // namespace belvora

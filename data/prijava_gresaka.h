#pragma once

#include <string>

namespace belvora {

// How the data files report a failed file step. The window implements it;
// nothing in data/ shows anything itself.
class PrijavaGresaka {
public:
    virtual ~PrijavaGresaka() = default;
    // `ime` is the file name as the operation used it, `broj` the I/O status
    // number read at the checkpoint.
    virtual void PrijaviGresku(const std::u16string& ime, int broj) = 0;
};

} // namespace belvora

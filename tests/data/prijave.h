// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A report sink for tests that collects every report.

#include "data/prijava_gresaka.h"
#include "platform/runtime/file_system.h"

#include <string>
#include <utility>
#include <vector>

namespace belvora_test {

// Collects every report as (file name, number), in order.
class Prijave : public belvora::PrijavaGresaka {
public:
    using Prijava = std::pair<std::string, int>;

    void PrijaviGresku(const std::u16string& ime, int broj) override
    {
        lista.emplace_back(belvora::runtime::toUtf8(ime), broj);
    }

    std::vector<Prijava> lista;
};

} // namespace belvora_test

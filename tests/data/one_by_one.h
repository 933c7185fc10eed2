// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading records one at a time through a buffer, handing each to a
// callback: the plain form of Odrediste, for tests and fuzz targets.

#include "data/odrediste.h"

#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace belvora_test {

template <class Zapis> belvora::Odrediste<Zapis> oneByOne(std::function<void(const Zapis&)> take)
{
    auto buffer = std::make_shared<Zapis>();
    return { [buffer] { return std::span<Zapis>(buffer.get(), 1); },
        [take = std::move(take)](Zapis& record) { take(record); } };
}

} // namespace belvora_test

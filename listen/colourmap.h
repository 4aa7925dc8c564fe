#pragma once

#include <QRgb>

#include <array>

namespace veltrasat {

// 256 colours from dark violet through blue and green to yellow, rising
// evenly in lightness, so that strength reads the same everywhere in the
// waterfall and in grey.
const std::array<QRgb, 256> &WaterfallColours();

} // namespace veltrasat

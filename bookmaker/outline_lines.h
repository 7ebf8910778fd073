// Drawing the borders between regions as smooth black lines.
#pragma once

#include <cstdint>
#include <vector>

#include "bookmaker/outline_regions.h"

namespace bookmaker {

// Black lines along every border between two regions of map, about width
// pixels wide with soft edges; one byte a pixel, 0 line, 255 paper. Empty
// when libvips fails.
std::vector<std::uint8_t> DrawBorders(const RegionMap& map, float width);

}  // namespace bookmaker

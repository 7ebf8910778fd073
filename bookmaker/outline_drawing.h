// The outline of a drawing or clip art: its own dark lines, and a line where
// two flat colours meet with none between them.
#pragma once

#include <cstdint>
#include <vector>

#include "bookmaker/page_maker.h"

namespace bookmaker {

// page is kPageWidth x kPageHeight; one byte a pixel, 0 line, 255 paper.
std::vector<std::uint8_t> DrawingOutline(const RgbImage& page);

}  // namespace bookmaker

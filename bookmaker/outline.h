// The line drawing of a page: black lines on white paper, from a picture.
#pragma once

#include <cstdint>
#include <vector>

#include "bookmaker/page_maker.h"

namespace bookmaker {

enum class PictureKind { Drawing, Photograph };

// Tells a drawing or clip art (few flat colours, its own lines) from a photograph.
PictureKind ClassifyPicture(const RgbImage& picture);

// A clean black-on-white line drawing of picture, 590 x 440, one byte a pixel:
// 0 = line (black), 255 = paper (white); anti-aliased edge values in between
// are allowed (they go to the nearest grey of the page's palette).
std::vector<std::uint8_t> MakeOutline(const RgbImage& picture, PictureKind kind);

}  // namespace bookmaker

// The outline page of a parent's picture: a black-on-white line drawing that
// a child rubs into colour.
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
// are allowed (the page maker maps them to the nearest black, white or grey
// of the page's palette). Empty when picture has no pixels (or fewer than
// its size says) or when the image library fails.
std::vector<std::uint8_t> MakeOutline(const RgbImage& picture, PictureKind kind);

}  // namespace bookmaker

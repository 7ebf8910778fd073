// A true-colour picture reduced to one palette with libimagequant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bookmaker/page_maker.h"

namespace bookmaker {

struct Quantised {
  std::vector<Rgb> palette;  // the fixed colours first, in their order
  std::vector<std::uint8_t> indices;
};

// The picture in at most maxColours colours (at most 256), the fixed colours
// among them exactly, dithered so that smooth gradients (skies, faces) show
// no bands.
bool Quantise(const RgbImage& picture, const std::vector<Rgb>& fixed, int maxColours,
              Quantised* out, std::string* why);

}  // namespace bookmaker

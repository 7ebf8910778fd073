// The flat colours of a picture: the few colours that drawings and clip art
// are filled with, found as peaks of the colour histogram.
#pragma once

#include <cstdint>
#include <vector>

#include "bookmaker/page_maker.h"

namespace bookmaker {

struct ColourMode {
  float r = 0, g = 0, b = 0;
  int pixels = 0;       // pixels within kModeTolerance of the colour
  float lightness = 0;  // CIE L*, 0 (black) to 100 (white)
};

// How far (RGB distance) a pixel may be from a flat colour and still be of it:
// room for the noise of a JPEG-saved drawing.
constexpr float kModeTolerance = 10.0f;

// The flat colours of picture, most pixels first, at most maxModes of them,
// each covering at least minShare of the picture.
std::vector<ColourMode> FindColourModes(const RgbImage& picture, int maxModes, double minShare);

// For each pixel the index of the flat colour it is of, -1 when it is near none.
std::vector<int> AssignModes(const RgbImage& picture, const std::vector<ColourMode>& modes);

// CIE L* of an sRGB colour.
float Lightness(float r, float g, float b);

inline float ColourDistanceSquared(const ColourMode& m, const std::uint8_t* rgb) {
  const float dr = m.r - rgb[0], dg = m.g - rgb[1], db = m.b - rgb[2];
  return dr * dr + dg * dg + db * db;
}

}  // namespace bookmaker

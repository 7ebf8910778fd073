// The outline of a photograph: a few simple shapes of like colour, their
// borders drawn as smooth lines.
#pragma once

#include <cstdint>
#include <vector>

#include "bookmaker/page_maker.h"

namespace bookmaker {

struct PhotoOutlineSettings {
  int medianSize = 5;              // the first smoothing, against texture and noise
  double blurSigma = 1.0;          // the second, against steps in the colour
  float cutScale = 40.0f;          // the first cut's region size
  int cutMinPixels = 50;           // the first cut's smallest region
  int minPixels = 200;             // the smallest shape
  double minThickness = 6.0;       // thinner shapes are joined sooner
  double dissolveThickness = 6.0;  // thinner ones go to their neighbours
  int minRegions = 8;              // at least this many shapes
  int maxRegions = 40;             // at most this many shapes
  double maxCost = 1.0e5;          // shapes more alike than this are joined
  double edgeScale = 5.0;          // a sharp border between shapes keeps them apart
  int smoothRadius = 3;            // borders smoothed over this reach
  int smoothPasses = 3;
  float lineWidth = 4.0f;
  double maxLineShare = 0.12;  // more ink than this: fewer shapes
};

// page is kPageWidth x kPageHeight; one byte a pixel, 0 line, 255 paper.
// Empty when libvips fails.
std::vector<std::uint8_t> PhotoOutline(const RgbImage& page,
                                       const PhotoOutlineSettings& settings = {});

}  // namespace bookmaker

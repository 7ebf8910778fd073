// The outline of a photograph: a few simple shapes of like colour, their
// borders drawn as smooth lines.
#pragma once

#include <cstdint>
#include <vector>

#include "bookmaker/page_maker.h"

namespace bookmaker {

// Sizes are in page pixels.
struct PhotoOutlineSettings {
  int shrink = 2;                   // the shapes are found at 1/shrink of the page's size
  int medianSize = 5;               // the first smoothing, against texture and noise
  double blurSigma = 1.0;           // the second, against steps in the colour
  float cutScale = 40.0f;           // the first cut's region size
  int cutMinPixels = 50;            // the first cut's smallest region
  int minPixels = 200;              // the smallest shape
  double minThickness = 6.0;        // thinner shapes are joined sooner
  double dissolveThickness = 10.0;  // thinner ones go to their neighbours
  int minRegions = 8;               // at least this many shapes
  int maxRegions = 50;              // at most this many shapes
  double maxCost = 6000;            // shapes more alike than this are joined
  double edgeFloor = 1.0;           // colour counts along soft borders too
  int smoothRadius = 3;             // borders smoothed over this reach
  int smoothPasses = 3;
  int openRadius = 3;  // strips narrower than 2 openRadius + 1 join the shapes around
  float lineWidth = 3.5f;
  double minLineShare = 0.03;  // less ink than this: more shapes
  double maxLineShare = 0.12;  // more ink than this: fewer shapes
};

// page is kPageWidth x kPageHeight; one byte a pixel, 0 line, 255 paper.
// Empty when libvips fails.
std::vector<std::uint8_t> PhotoOutline(const RgbImage& page,
                                       const PhotoOutlineSettings& settings = {});

}  // namespace bookmaker

#include "bookmaker/outline_photo.h"

#include <algorithm>
#include <cmath>

#include "bookmaker/outline_lines.h"
#include "bookmaker/outline_regions.h"
#include "bookmaker/outline_vips.h"

namespace bookmaker {
namespace {

// How sharply the colour changes at each pixel (Lab distance across it).
std::vector<float> EdgeStrength(const LabPicture& p) {
  const int w = p.width, h = p.height;
  std::vector<float> edges(std::size_t(w) * h, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* l = &p.lab[(y * w + std::max(x - 1, 0)) * 3];
      const float* r = &p.lab[(y * w + std::min(x + 1, w - 1)) * 3];
      const float* u = &p.lab[(std::max(y - 1, 0) * w + x) * 3];
      const float* d = &p.lab[(std::min(y + 1, h - 1) * w + x) * 3];
      float sum = 0;
      for (int c = 0; c < 3; ++c) {
        const float gx = (r[c] - l[c]) / 2, gy = (d[c] - u[c]) / 2;
        sum += gx * gx + gy * gy;
      }
      edges[y * w + x] = std::sqrt(sum);
    }
  return edges;
}

// picture scaled up to width x height, each pixel taking the colour of the
// pixel it came from.
LabPicture Enlarge(const LabPicture& picture, int width, int height) {
  LabPicture large;
  large.width = width;
  large.height = height;
  large.lab.resize(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const int from = std::min(picture.height - 1, y * picture.height / height);
    for (int x = 0; x < width; ++x) {
      const float* p = &picture.lab[(std::size_t(from) * picture.width +
                                     std::min(picture.width - 1, x * picture.width / width)) *
                                    3];
      std::copy(p, p + 3, &large.lab[(std::size_t(y) * width + x) * 3]);
    }
  }
  return large;
}

double LineShare(const std::vector<std::uint8_t>& lines) {
  const auto dark =
      std::count_if(lines.begin(), lines.end(), [](std::uint8_t v) { return v < 128; });
  return double(dark) / std::max<std::size_t>(1, lines.size());
}

}  // namespace

std::vector<std::uint8_t> PhotoOutline(const RgbImage& page, const PhotoOutlineSettings& s) {
  using namespace outline_vips;
  // The shapes are found on the picture made smaller: fine texture goes, the
  // work is quicker, and the borders, enlarged and smoothed, come out simple.
  LabPicture lab;
  lab.width = std::max(1, page.width / s.shrink);
  lab.height = std::max(1, page.height / s.shrink);
  const Image smooth = GaussBlur(
      ToLab(Median(Resize(FromBytes(page.rgb, page.width, page.height, 3), lab.width, lab.height),
                   s.medianSize)),
      s.blurSigma);
  if (!ToFloats(smooth, &lab.lab) || lab.lab.size() != std::size_t(lab.width) * lab.height * 3)
    return {};
  const std::vector<float> edges = EdgeStrength(lab);
  const LabPicture pageLab = Enlarge(lab, page.width, page.height);
  const int area = s.shrink * s.shrink;
  const RegionMap cut = Oversegment(lab, s.cutScale, std::max(1, s.cutMinPixels / area));

  // Fewer, larger shapes while the lines take more than their share, more
  // while they take less.
  std::vector<std::uint8_t> lines;
  MergeGoal goal{.minPixels = s.minPixels / area,
                 .minThickness = s.minThickness / s.shrink,
                 .minRegions = s.minRegions,
                 .maxRegions = s.maxRegions,
                 .maxCost = s.maxCost,
                 .edgeFloor = s.edgeFloor,
                 .pixelArea = double(area)};
  for (int attempt = 0; attempt < 4; ++attempt) {
    RegionMap map = cut;
    MergeRegions(lab, edges, goal, &map);
    DissolveThinRegions(lab, s.dissolveThickness / s.shrink, goal.minPixels, &map);
    map = Enlarge(map, page.width, page.height);
    SmoothRegions(s.smoothRadius, s.smoothPasses, &map);
    // Smoothing can leave a strip between two borders, which would draw as
    // one thick line.
    OpenRegions(pageLab, s.openRadius, &map);
    AbsorbSmallPieces(s.minPixels, &map);
    lines = DrawBorders(map, s.lineWidth);
    // One shape has no borders to draw, however it is cut.
    if (lines.empty() || map.count <= 1) break;
    const double share = LineShare(lines);
    if (share > s.maxLineShare) {
      goal.maxRegions = std::max(goal.minRegions, goal.maxRegions * 2 / 3);
      goal.maxCost *= 2;
      goal.minPixels = goal.minPixels * 3 / 2;
    } else if (share < s.minLineShare) {
      goal.maxCost /= 2;
    } else {
      break;
    }
  }
  return lines;
}

}  // namespace bookmaker

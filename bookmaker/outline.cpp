#include "bookmaker/outline.h"

#include <algorithm>

#include "bookmaker/outline_colours.h"
#include "bookmaker/outline_drawing.h"
#include "bookmaker/outline_photo.h"
#include "bookmaker/outline_vips.h"

namespace bookmaker {
namespace {

// A drawing is flat colour between sharp edges: away from its edges (beyond
// the reach of a JPEG's ringing and blurred colour) its pixels are flat,
// where a photograph's change softly (skin, fur, sky, an out-of-focus
// background). Spread is the largest difference of a channel in a pixel's
// 3 x 3 neighbourhood.
constexpr int kEdgeSpread = 48;              // a sharp edge
constexpr int kFlatSpread = 2;               // flat: no more than rounding
constexpr int kEdgeReach = 8;                // a JPEG block
constexpr double kLeastFarFromEdges = 0.15;  // less is all edges: texture
constexpr double kMostSoftInDrawing = 0.1;   // of the pixels far from edges
// And nearly all a drawing's pixels are of a few flat colours.
constexpr int kDrawingColours = 24;
constexpr double kLeastFlatInDrawing = 0.7;

bool IsValid(const RgbImage& picture) {
  return picture.width > 0 && picture.height > 0 &&
         picture.rgb.size() == std::size_t(picture.width) * picture.height * 3;
}

// picture at page size; false when it is not a picture or cannot be scaled.
bool FitToPage(const RgbImage& picture, RgbImage* page) {
  if (!IsValid(picture)) return false;
  page->width = kPageWidth;
  page->height = kPageHeight;
  if (picture.width == kPageWidth && picture.height == kPageHeight) {
    page->rgb = picture.rgb;
    return true;
  }
  using namespace outline_vips;
  return ToBytes(Resize(FromBytes(picture.rgb, picture.width, picture.height, 3), kPageWidth,
                        kPageHeight),
                 &page->rgb) &&
         page->rgb.size() == std::size_t(kPageWidth) * kPageHeight * 3;
}

struct Softness {
  double farFromEdges = 0;  // share of the page beyond kEdgeReach of a sharp edge
  double softThere = 0;     // share of those pixels that are not flat
};

Softness MeasureSoftness(const RgbImage& p) {
  const int w = p.width, h = p.height;
  std::vector<int> spread(std::size_t(w) * h, 0);
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      int most = 0;
      for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int v = p.rgb[((y + dy) * w + x + dx) * 3 + c];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        most = std::max(most, hi - lo);
      }
      spread[y * w + x] = most;
    }
  // Near an edge: a sharp edge within kEdgeReach along the row, then the column.
  std::vector<std::uint8_t> nearRow(spread.size()), near(spread.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool edge = false;
      for (int d = -kEdgeReach; d <= kEdgeReach && !edge; ++d)
        edge = x + d >= 0 && x + d < w && spread[y * w + x + d] > kEdgeSpread;
      nearRow[y * w + x] = edge;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool edge = false;
      for (int d = -kEdgeReach; d <= kEdgeReach && !edge; ++d)
        edge = y + d >= 0 && y + d < h && nearRow[(y + d) * w + x];
      near[y * w + x] = edge;
    }
  long far = 0, soft = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      if (near[y * w + x]) continue;
      ++far;
      if (spread[y * w + x] > kFlatSpread) ++soft;
    }
  Softness s;
  s.farFromEdges = double(far) / (double(w) * h);
  s.softThere = far ? double(soft) / double(far) : 1.0;
  return s;
}

double FlatShare(const RgbImage& p) {
  long flat = 0;
  for (const ColourMode& m : FindColourModes(p, kDrawingColours, 0.001)) flat += m.pixels;
  return double(flat) / (double(p.width) * p.height);
}

}  // namespace

PictureKind ClassifyPicture(const RgbImage& picture) {
  RgbImage page;
  if (!FitToPage(picture, &page)) return PictureKind::Photograph;
  const Softness soft = MeasureSoftness(page);
  return soft.farFromEdges >= kLeastFarFromEdges && soft.softThere < kMostSoftInDrawing &&
                 FlatShare(page) >= kLeastFlatInDrawing
             ? PictureKind::Drawing
             : PictureKind::Photograph;
}

std::vector<std::uint8_t> MakeOutline(const RgbImage& picture, PictureKind kind) {
  RgbImage page;
  if (!FitToPage(picture, &page)) return {};
  return kind == PictureKind::Drawing ? DrawingOutline(page) : PhotoOutline(page);
}

}  // namespace bookmaker

#include "bookmaker/outline.h"

#include <algorithm>

#include "bookmaker/outline_colours.h"
#include "bookmaker/outline_drawing.h"
#include "bookmaker/outline_photo.h"
#include "bookmaker/outline_vips.h"

namespace bookmaker {
namespace {

// A drawing is mostly flat colour with sharp edges: few of its pixels sit in
// a soft change of colour (a 3 x 3 neighbourhood whose channels spread by a
// little, as in skin, fur, sky and out-of-focus backgrounds) ...
constexpr int kFlatSpread = 2, kSoftSpread = 40;
constexpr double kMostSoftInDrawing = 0.12;
// ... and nearly all its pixels are of a few flat colours.
constexpr int kDrawingColours = 24;
constexpr double kLeastFlatInDrawing = 0.8;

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

double SoftShare(const RgbImage& p) {
  const int w = p.width, h = p.height;
  if (w < 3 || h < 3) return 0.0;
  long soft = 0;
  for (int y = 1; y + 1 < h; ++y)
    for (int x = 1; x + 1 < w; ++x) {
      int spread = 0;
      for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int v = p.rgb[((y + dy) * w + x + dx) * 3 + c];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        spread = std::max(spread, hi - lo);
      }
      if (spread > kFlatSpread && spread <= kSoftSpread) ++soft;
    }
  return double(soft) / (double(w - 2) * (h - 2));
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
  return SoftShare(page) < kMostSoftInDrawing && FlatShare(page) > kLeastFlatInDrawing
             ? PictureKind::Drawing
             : PictureKind::Photograph;
}

std::vector<std::uint8_t> MakeOutline(const RgbImage& picture, PictureKind kind) {
  RgbImage page;
  if (!FitToPage(picture, &page)) return {};
  return kind == PictureKind::Drawing ? DrawingOutline(page) : PhotoOutline(page);
}

}  // namespace bookmaker

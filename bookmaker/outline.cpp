// A plain first line drawing: a drawing's own dark lines, or a photograph's
// strong edges (a Sobel filter on its smoothed brightness) as lines.
#include "bookmaker/outline.h"

#include <cmath>
#include <unordered_set>

namespace bookmaker {
namespace {

std::vector<int> Brightness(const RgbImage& picture) {
  const std::size_t n = std::size_t(picture.width) * std::size_t(picture.height);
  std::vector<int> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] =
        (299 * picture.rgb[3 * i] + 587 * picture.rgb[3 * i + 1] + 114 * picture.rgb[3 * i + 2]) /
        1000;
  return out;
}

// A 5 x 5 box average, edges repeated.
std::vector<int> Smoothed(const std::vector<int>& in, int w, int h) {
  std::vector<int> out(in.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int sx = std::min(std::max(x + dx, 0), w - 1);
          const int sy = std::min(std::max(y + dy, 0), h - 1);
          sum += in[std::size_t(sy) * w + sx];
        }
      out[std::size_t(y) * w + x] = sum / 25;
    }
  }
  return out;
}

}  // namespace

PictureKind ClassifyPicture(const RgbImage& picture) {
  // A drawing has few colours; a photograph has thousands.
  std::unordered_set<std::uint32_t> colours;
  const std::size_t n = std::size_t(picture.width) * std::size_t(picture.height);
  for (std::size_t i = 0; i < n && colours.size() <= 512; i += 7)
    colours.insert(std::uint32_t(picture.rgb[3 * i]) << 16 | picture.rgb[3 * i + 1] << 8 |
                   picture.rgb[3 * i + 2]);
  return colours.size() <= 512 ? PictureKind::Drawing : PictureKind::Photograph;
}

std::vector<std::uint8_t> MakeOutline(const RgbImage& picture, PictureKind kind) {
  const int w = picture.width, h = picture.height;
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h), 255);
  if (w <= 0 || h <= 0 || picture.rgb.size() != out.size() * 3) return out;
  const std::vector<int> bright = Brightness(picture);
  if (kind == PictureKind::Drawing) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bright[i] < 96 ? 0 : 255;
    return out;
  }
  const std::vector<int> soft = Smoothed(bright, w, h);
  for (int y = 1; y + 1 < h; ++y) {
    for (int x = 1; x + 1 < w; ++x) {
      auto at = [&](int dx, int dy) { return soft[std::size_t(y + dy) * w + (x + dx)]; };
      const int gx = at(1, -1) + 2 * at(1, 0) + at(1, 1) - at(-1, -1) - 2 * at(-1, 0) - at(-1, 1);
      const int gy = at(-1, 1) + 2 * at(0, 1) + at(1, 1) - at(-1, -1) - 2 * at(0, -1) - at(1, -1);
      if (std::hypot(gx, gy) > 90) out[std::size_t(y) * w + x] = 0;
    }
  }
  return out;
}

}  // namespace bookmaker

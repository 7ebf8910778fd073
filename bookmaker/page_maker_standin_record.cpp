// A small reader of page pictures for the record window until the page maker
// reads pictures itself: PNG, BMP, GIF and JPEG through the book's own image
// library, centred and cropped to fill the page.
#include <algorithm>
#include <cstddef>

#include "bookmaker/page_maker.h"
#include "image/image_impl.h"
#include "image/picture.h"

namespace bookmaker {
namespace {
constexpr long long kLargestPixels = 100'000'000;
}  // namespace

bool ReadPagePicture(const std::string& path, RgbImage* page, std::string* why) {
  const int type = LookupImageType(FindExtension(path));
  if (type == IMAGE_UNKNOWN || type == IMAGE_XPM) {
    *why = "not a picture";
    return false;
  }
  SetImageLastError(std::string());
  CPicture picture;
  if (!picture.Load(path, type) || !picture.IsValid()) {
    const std::string& reason = ImageLastError();
    *why = "damaged: " + (reason.empty() ? std::string("cannot be read") : reason);
    return false;
  }
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (w <= 0 || h <= 0) {
    *why = "damaged: no pixels";
    return false;
  }
  if (static_cast<long long>(w) * h > kLargestPixels) {
    *why = "too large: " + std::to_string(w) + " x " + std::to_string(h);
    return false;
  }
  // The largest centred part of the page's shape, averaged down (or
  // repeated up) to the page's pixels.
  const double scale = std::max(double(kPageWidth) / w, double(kPageHeight) / h);
  const double cropW = kPageWidth / scale, cropH = kPageHeight / scale;
  const double left = (w - cropW) / 2, top = (h - cropH) / 2;
  page->width = kPageWidth;
  page->height = kPageHeight;
  page->rgb.assign(std::size_t(kPageWidth) * kPageHeight * 3, 255);
  for (int y = 0; y < kPageHeight; ++y) {
    const int y0 = std::clamp(int(top + y / scale), 0, h - 1);
    const int y1 = std::clamp(int(top + (y + 1) / scale), y0 + 1, h);
    for (int x = 0; x < kPageWidth; ++x) {
      const int x0 = std::clamp(int(left + x / scale), 0, w - 1);
      const int x1 = std::clamp(int(left + (x + 1) / scale), x0 + 1, w);
      unsigned long sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          BYTE r = 255, g = 255, b = 255;
          // The picture's top row is the last of its bitmap.
          picture.GetPixelRGB(sx, h - 1 - sy, r, g, b);
          sum[0] += r;
          sum[1] += g;
          sum[2] += b;
          ++n;
        }
      }
      std::uint8_t* out = &page->rgb[(std::size_t(y) * kPageWidth + x) * 3];
      for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(sum[c] / n);
    }
  }
  return true;
}

}  // namespace bookmaker

#include "bookmaker/bmp_reading.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "bookmaker/picture_decode.h"
#include "image/bmp_decode.h"
#include "image/picture.h"

namespace bookmaker {

bool LooksLikeBmp(const unsigned char* start, std::size_t size) {
  return size >= 2 && start[0] == 'B' && start[1] == 'M';
}

bool ReadBmpHeader(const std::string& path, long long* width, long long* height, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  struct stat st {};
  if (!in || stat(path.c_str(), &st) != 0) {
    *why = "the picture cannot be opened";
    return false;
  }
  // The headers and the largest colour table fit in the first few kilobytes.
  std::vector<BYTE> start(4096);
  in.read(reinterpret_cast<char*>(start.data()), std::streamsize(start.size()));
  start.resize(std::size_t(in.gcount()));
  // The size first, as the file gives it, so that a picture too large for a
  // page is called that rather than damaged.
  if (start.size() >= 26) {
    auto le = [&](std::size_t at, int bytes) {
      long long v = 0;
      for (int i = bytes - 1; i >= 0; --i) v = v * 256 + start[at + std::size_t(i)];
      return v;
    };
    const bool core = le(14, 4) == 12;
    const long long w = core ? le(18, 2) : le(18, 4);
    long long h = core ? le(20, 2) : le(22, 4);
    if (!core && h >= (1ll << 31)) h = (1ll << 32) - h;  // top-down rows
    if (w > 0 && h > 0 && w > kMaxPicturePixels / h) {
      *width = w;
      *height = h;
      return true;
    }
  }
  bmpfmt::Layout layout;
  if (!bmpfmt::ParseHeaders(start.data(), start.size(), layout, std::uint64_t(st.st_size))) {
    *why = "damaged: a BMP file whose headers cannot be read";
    return false;
  }
  *width = layout.width;
  *height = layout.height;
  return true;
}

bool ReadBmpPixels(const std::string& path, RgbImage* out, std::string* why) {
  CPicture picture(path, IMAGE_BMP);
  const int w = picture.GetWidth(), h = picture.GetHeight();
  if (!picture.IsValid() || w <= 0 || h <= 0) {
    *why = "damaged: the BMP file cannot be read";
    return false;
  }
  out->width = w;
  out->height = h;
  out->rgb.assign(std::size_t(w) * std::size_t(h) * 3, 255);
  for (int y = 0; y < h; ++y) {
    // The library's rows run from the bottom.
    std::uint8_t* row = out->rgb.data() + std::size_t(h - 1 - y) * std::size_t(w) * 3;
    for (int x = 0; x < w; ++x) {
      BYTE r = 255, g = 255, b = 255;
      picture.GetPixelRGB(x, y, r, g, b);
      row[3 * x] = r;
      row[3 * x + 1] = g;
      row[3 * x + 2] = b;
    }
  }
  return true;
}

}  // namespace bookmaker

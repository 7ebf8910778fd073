// A plain page maker through the book's own image library, used until the
// full one (libvips, libimagequant, line drawings) takes its place: pictures
// resized to the page, a palette of their own colours, outlines as edges.
#include <cstdlib>
#include <cstring>
#include <map>

#include "bookmaker/page_maker.h"
#include "image/image_impl.h"
#include "image/picture.h"

namespace bookmaker {

namespace {

constexpr int kFaceWidth = 50, kFaceHeight = 42;

bool Load(const std::string& path, RgbImage* image, std::string* why) {
  const int type = LookupImageType(FindExtension(path));
  if (type == IMAGE_UNKNOWN || type == IMAGE_XPM) {
    *why = "not a picture";
    return false;
  }
  CPicture picture;
  if (!picture.Load(path, type) || !picture.IsValid() || !picture.GetImpl()) {
    *why = "damaged: it cannot be read";
    return false;
  }
  CImageImpl* impl = picture.GetImpl();
  image->width = impl->m_nWidth;
  image->height = impl->m_nHeight;
  image->rgb.assign(std::size_t(image->width) * image->height * 3, 0);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      BYTE r = 255, g = 255, b = 255;
      impl->GetPixelRGB(x, image->height - 1 - y, r, g, b);
      std::uint8_t* p = &image->rgb[(std::size_t(y) * image->width + x) * 3];
      p[0] = r, p[1] = g, p[2] = b;
    }
  }
  return true;
}

RgbImage Resize(const RgbImage& from, int width, int height) {
  RgbImage to{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    const int sy = int(std::int64_t(y) * from.height / height);
    for (int x = 0; x < width; ++x) {
      const int sx = int(std::int64_t(x) * from.width / width);
      std::memcpy(&to.rgb[(std::size_t(y) * width + x) * 3],
                  &from.rgb[(std::size_t(sy) * from.width + sx) * 3], 3);
    }
  }
  return to;
}

// The picture's own colours, or a 3-3-2 cube of them when there are too many;
// black and white always among them.
std::vector<Rgb> PaletteOf(const RgbImage& picture, bool* reduced) {
  std::map<std::uint32_t, int> seen{{0x000000, 0}, {0xffffff, 0}};
  for (std::size_t i = 0; i < picture.rgb.size() && seen.size() <= 256; i += 3) {
    seen[std::uint32_t(picture.rgb[i]) << 16 | picture.rgb[i + 1] << 8 | picture.rgb[i + 2]] = 0;
  }
  std::vector<Rgb> palette;
  *reduced = seen.size() > 256;
  if (*reduced) {
    for (int i = 0; i < 256; ++i) {
      palette.push_back({std::uint8_t((i >> 5) * 255 / 7), std::uint8_t((i >> 2 & 7) * 255 / 7),
                         std::uint8_t((i & 3) * 255 / 3)});
    }
    return palette;
  }
  for (const auto& [c, unused] : seen) {
    palette.push_back({std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  }
  return palette;
}

int Nearest(const std::vector<Rgb>& palette, const std::uint8_t* p) {
  int best = 0, bestDistance = 1 << 30;
  for (int i = 0; i < int(palette.size()); ++i) {
    const int dr = palette[i].r - p[0], dg = palette[i].g - p[1], db = palette[i].b - p[2];
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

int Index(const std::vector<Rgb>& palette, Rgb c) {
  const std::uint8_t p[3] = {c.r, c.g, c.b};
  return Nearest(palette, p);
}

int Brightness(const std::uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; }

bool WritePalettePicture(const std::string& path, int width, int height,
                         const std::vector<std::uint8_t>& pixels, const std::vector<Rgb>& palette,
                         std::string* why) {
  CPicture picture;
  int type = IMAGE_PNG;
  if (!picture.CreateImpl(path, type) || !picture.GetImpl() ||
      !picture.Create(width, height, 8, 3)) {
    *why = "no picture could be made";
    return false;
  }
  picture.m_nType = IMAGE_PNG;
  picture.m_strFileName = path;
  std::vector<BYTE> triples;
  for (const Rgb& c : palette) triples.insert(triples.end(), {c.r, c.g, c.b});
  if (!picture.SetPalette(int(palette.size()), triples.data())) {
    *why = "the palette cannot be set";
    return false;
  }
  BYTE* bits = picture.GetBits();
  const int rowBytes = picture.GetRowBytes();
  for (int y = 0; y < height; ++y) {
    std::memcpy(bits + std::size_t(height - 1 - y) * rowBytes, &pixels[std::size_t(y) * width],
                std::size_t(width));
  }
  if (!picture.GetImpl()->Write(path)) {
    *why = "it cannot be written";
    return false;
  }
  return true;
}

}  // namespace

bool ReadPagePicture(const std::string& path, RgbImage* page, std::string* why) {
  RgbImage picture;
  if (!Load(path, &picture, why)) return false;
  if (std::int64_t(picture.width) * picture.height > 100'000'000) {
    *why = "too large: " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
    return false;
  }
  *page = Resize(picture, kPageWidth, kPageHeight);
  return true;
}

bool MakePage(const RgbImage& picture, const RgbImage* givenOutline, Page* page, std::string* why) {
  if (picture.width != kPageWidth || picture.height != kPageHeight ||
      (givenOutline &&
       (givenOutline->width != kPageWidth || givenOutline->height != kPageHeight))) {
    *why = "the picture is not fitted to the page";
    return false;
  }
  bool reduced = false;
  page->palette = PaletteOf(picture, &reduced);
  const std::size_t n = std::size_t(kPageWidth) * kPageHeight;
  page->colour.resize(n);
  std::map<std::uint32_t, std::uint8_t> cache;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &picture.rgb[i * 3];
    const std::uint32_t key = std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, std::uint8_t(Nearest(page->palette, p))).first;
    page->colour[i] = it->second;
  }
  const std::uint8_t black = std::uint8_t(Index(page->palette, {0, 0, 0}));
  const std::uint8_t white = std::uint8_t(Index(page->palette, {255, 255, 255}));
  page->outline.assign(n, white);
  for (int y = 0; y < kPageHeight; ++y) {
    for (int x = 0; x < kPageWidth; ++x) {
      const std::size_t i = std::size_t(y) * kPageWidth + x;
      if (givenOutline) {
        if (Brightness(&givenOutline->rgb[i * 3]) < 128) page->outline[i] = black;
        continue;
      }
      // An edge where the brightness steps to the right or below.
      const int here = Brightness(&picture.rgb[i * 3]);
      const int right = x + 1 < kPageWidth ? Brightness(&picture.rgb[(i + 1) * 3]) : here;
      const int below = y + 1 < kPageHeight ? Brightness(&picture.rgb[(i + kPageWidth) * 3]) : here;
      if (std::abs(here - right) > 40 || std::abs(here - below) > 40) page->outline[i] = black;
    }
  }
  return true;
}

bool WritePage(const Page& page, const std::string& outlinePath, const std::string& colourPath,
               std::string* why) {
  const std::size_t n = std::size_t(kPageWidth) * kPageHeight;
  if (page.palette.empty() || page.palette.size() > 256 || page.colour.size() != n ||
      page.outline.size() != n) {
    *why = "the page is not whole";
    return false;
  }
  return WritePalettePicture(outlinePath, kPageWidth, kPageHeight, page.outline, page.palette,
                             why) &&
         WritePalettePicture(colourPath, kPageWidth, kPageHeight, page.colour, page.palette, why);
}

bool WriteButtonFaces(const RgbImage& firstPage, int book, const std::string& upPath,
                      const std::string& downPath, std::string* why) {
  if (firstPage.width <= 0 || firstPage.height <= 0 || book < 1 || book > 10) {
    *why = "no first page";
    return false;
  }
  const RgbImage face = Resize(firstPage, kFaceWidth, kFaceHeight);
  // Black and white, then a 3-3-2 cube.
  std::vector<Rgb> full = {{0, 0, 0}, {255, 255, 255}};
  for (int i = 0; i < 254; ++i) {
    full.push_back({std::uint8_t((i >> 5) * 255 / 7), std::uint8_t((i >> 2 & 7) * 255 / 7),
                    std::uint8_t((i & 3) * 255 / 3)});
  }
  std::vector<std::uint8_t> up(std::size_t(kFaceWidth) * kFaceHeight);
  std::vector<std::uint8_t> down(up.size());
  for (int y = 0; y < kFaceHeight; ++y) {
    for (int x = 0; x < kFaceWidth; ++x) {
      const std::size_t i = std::size_t(y) * kFaceWidth + x;
      const std::uint8_t* p = &face.rgb[i * 3];
      const bool border = x == 0 || y == 0 || x == kFaceWidth - 1 || y == kFaceHeight - 1;
      const std::uint8_t darker[3] = {std::uint8_t(p[0] / 2), std::uint8_t(p[1] / 2),
                                      std::uint8_t(p[2] / 2)};
      up[i] = border ? 0 : std::uint8_t(Nearest(full, p));
      down[i] = border ? 1 : std::uint8_t(Nearest(full, darker));
    }
  }
  return WritePalettePicture(upPath, kFaceWidth, kFaceHeight, up, full, why) &&
         WritePalettePicture(downPath, kFaceWidth, kFaceHeight, down, full, why);
}

}  // namespace bookmaker

#include "bookmaker/palette_png.h"

#include <cstring>

#include "image/image_impl.h"
#include "image/picture.h"

namespace bookmaker {

bool WritePalettePng(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& pixels, const std::vector<Rgb>& palette,
                     std::string* error) {
  if (palette.empty() || palette.size() > 256 || width <= 0 || height <= 0 ||
      pixels.size() != std::size_t(width) * std::size_t(height)) {
    *error = path + ": the picture does not match its palette or size";
    return false;
  }
  for (std::uint8_t p : pixels) {
    if (p >= palette.size()) {
      *error = path + ": a pixel outside the palette";
      return false;
    }
  }
  CPicture picture;
  int type = IMAGE_PNG;
  if (!picture.CreateImpl(path, type) || !picture.GetImpl()) {
    *error = path + ": no PNG writer";
    return false;
  }
  picture.m_nType = IMAGE_PNG;
  picture.m_strFileName = path;
  if (!picture.Create(width, height, 8, 3)) {
    *error = path + ": out of memory";
    return false;
  }
  std::vector<BYTE> triples;
  for (const Rgb& c : palette) triples.insert(triples.end(), {c.r, c.g, c.b});
  if (!picture.SetPalette(int(palette.size()), triples.data())) {
    *error = path + ": the palette cannot be set";
    return false;
  }
  // The picture's rows run bottom-up, each padded to four bytes.
  BYTE* bits = picture.GetBits();
  const int rowBytes = picture.GetRowBytes();
  for (int y = 0; y < height; ++y)
    std::memcpy(bits + std::size_t(height - 1 - y) * rowBytes,
                pixels.data() + std::size_t(y) * width, std::size_t(width));
  if (!picture.GetImpl()->Write(path)) {
    *error = path + ": the PNG writer failed";
    return false;
  }
  return true;
}

}  // namespace bookmaker

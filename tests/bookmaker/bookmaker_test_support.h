// Helpers for the book maker's tests: pictures made in the test (as 24-bit
// BMP and PNG files), temporary folders and the fixtures beside the tests.
#pragma once

#include <stdlib.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bookmaker/page_maker.h"
#include "framework/drawing/gdi.h"
#include "image/picture.h"

namespace bookmaker_test {

using bookmaker::Rgb;
using bookmaker::RgbImage;

inline std::string Fixture(const std::string& name) {
  return std::string(PIPPALEE_SOURCE_DIR) + "/tests/bookmaker/fixtures/" + name;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)),
                                   std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/pippalee-bookmaker-XXXXXX";
    if (mkdtemp(name) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A picture whose every pixel is colour(x, y).
inline RgbImage MakePicture(int width, int height, const std::function<Rgb(int, int)>& colour) {
  RgbImage p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = colour(x, y);
      std::uint8_t* px = &p.rgb[(std::size_t(y) * width + x) * 3];
      px[0] = c.r;
      px[1] = c.g;
      px[2] = c.b;
    }
  return p;
}

inline Rgb At(const RgbImage& p, int x, int y) {
  const std::uint8_t* px = &p.rgb[(std::size_t(y) * p.width + x) * 3];
  return Rgb{px[0], px[1], px[2]};
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A 24-bit BMP file of picture.
inline void WriteBmp(const std::string& path, const RgbImage& picture) {
  const std::uint32_t rowBytes = (std::uint32_t(picture.width) * 3 + 3) & ~3u;
  const std::uint32_t imageBytes = rowBytes * std::uint32_t(picture.height);
  std::vector<std::uint8_t> out = {'B', 'M'};
  Put32(out, 54 + imageBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, std::uint32_t(picture.width));
  Put32(out, std::uint32_t(picture.height));
  out.insert(out.end(), {1, 0, 24, 0});
  Put32(out, 0);
  Put32(out, imageBytes);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = picture.height - 1; y >= 0; --y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb c = At(picture, x, y);
      out.insert(out.end(), {c.b, c.g, c.r});
    }
    out.resize(out.size() + (rowBytes - std::uint32_t(picture.width) * 3), 0);
  }
  WriteBytes(path, out);
}

inline void PutChunk(std::vector<std::uint8_t>& out, const char* type,
                     const std::vector<std::uint8_t>& data) {
  const std::uint32_t n = std::uint32_t(data.size());
  out.insert(out.end(),
             {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  const std::uint32_t crc = std::uint32_t(crc32(0, body.data(), uInt(body.size())));
  out.insert(out.end(), {std::uint8_t(crc >> 24), std::uint8_t(crc >> 16), std::uint8_t(crc >> 8),
                         std::uint8_t(crc)});
}

// An 8-bit RGB PNG file of picture (or, with claimedWidth/Height, a PNG whose
// header claims that size while its data holds a few rows only).
inline void WritePng(const std::string& path, const RgbImage& picture,
                     std::uint32_t claimedWidth = 0, std::uint32_t claimedHeight = 0) {
  const std::uint32_t w = claimedWidth ? claimedWidth : std::uint32_t(picture.width);
  const std::uint32_t h = claimedHeight ? claimedHeight : std::uint32_t(picture.height);
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  for (std::uint32_t v : {w, h})
    ihdr.insert(ihdr.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                             std::uint8_t(v)});
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PutChunk(out, "IHDR", ihdr);
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), picture.rgb.begin() + std::ptrdiff_t(y) * picture.width * 3,
               picture.rgb.begin() + std::ptrdiff_t(y + 1) * picture.width * 3);
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(size);
  compress(packed.data(), &size, raw.data(), uLong(raw.size()));
  packed.resize(size);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  WriteBytes(path, out);
}

// A palette PNG file as the book reads it: its palette and its pixels.
struct PaletteFile {
  bool ok = false;
  int width = 0, height = 0, bitsPerPixel = 0;
  std::vector<Rgb> palette;
  std::vector<int> indices;  // rows from the top
};

inline PaletteFile ReadPaletteFile(const std::string& path) {
  PaletteFile f;
  CPicture picture(path, IMAGE_PNG);
  if (!picture.IsValid()) return f;
  f.width = picture.GetWidth();
  f.height = picture.GetHeight();
  f.bitsPerPixel = picture.GetBitsPerPixel();
  CPalette* palette = picture.GetPalette();
  if (!palette) return f;
  const int count = palette->GetEntryCount();
  std::vector<PALETTEENTRY> entries(std::size_t(count > 0 ? count : 0));
  palette->GetPaletteEntries(0, UINT(count), entries.data());
  for (const auto& e : entries) f.palette.push_back(Rgb{e.peRed, e.peGreen, e.peBlue});
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      f.indices.push_back(picture.GetPixelIndex(x, f.height - 1 - y));
  f.ok = true;
  return f;
}

}  // namespace bookmaker_test

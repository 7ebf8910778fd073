// Helpers of the book maker's tests: pictures written through the book's own
// image library, and a file's listing as the maker sees it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "image/image_impl.h"
#include "image/picture.h"

namespace book_test {

struct Colour {
  std::uint8_t r, g, b;
};

// Writes a picture of the type its extension names (png, bmp, jpg, gif),
// each pixel coloured by paint(x, y) with y from the top.
inline bool WritePicture(const std::string& path, int width, int height,
                         const std::function<Colour(int, int)>& paint) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  CPicture picture;
  int type = LookupImageType(FindExtension(path));
  if (!picture.CreateImpl(path, type) || !picture.GetImpl()) return false;
  picture.m_nType = type;
  picture.m_strFileName = path;
  CImageImpl* impl = picture.GetImpl();
  if (!impl->Create(width, height, 24, 2)) return false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour c = paint(x, y);
      impl->SetPixelRGB(x, height - 1 - y, c.r, c.g, c.b);
    }
  }
  return impl->Write(path);
}

inline bool WritePlainPicture(const std::string& path, Colour c, int width = 40, int height = 30) {
  return WritePicture(path, width, height, [c](int, int) { return c; });
}

}  // namespace book_test

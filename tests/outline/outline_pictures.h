// Pictures for the outline tests: files read as pages with libvips, pictures
// drawn in memory, and the real photographs that Debian's packages install.
#pragma once

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bookmaker/outline_vips.h"
#include "bookmaker/page_maker.h"

namespace outline_test {

using bookmaker::kPageHeight;
using bookmaker::kPageWidth;
using bookmaker::RgbImage;

// Photographs of people, animals and things, installed by the test set of
// tools/install-deps.sh (python-matplotlib-data, mate-backgrounds).
inline const std::vector<std::string>& Photographs() {
  static const std::vector<std::string> paths = {
      "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg",  // a woman in uniform
      "/usr/share/backgrounds/mate/nature/LadyBird.jpg",      // a ladybird on a stem, flowers
      "/usr/share/backgrounds/mate/nature/Garden.jpg",        // a red and yellow flower
      "/usr/share/backgrounds/mate/nature/YellowFlower.jpg",  // petals close up
      "/usr/share/backgrounds/mate/nature/FreshFlower.jpg",   // an orange flower filling the frame
      "/usr/share/backgrounds/mate/nature/TwoWings.jpg",      // dandelion seeds, blurred flowers
      "/usr/share/backgrounds/mate/nature/RainDrops.jpg",     // drops on leaves
  };
  return paths;
}

inline std::string Name(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

// The file at path as a page: scaled to cover 590 x 440 and cropped to its
// most interesting part, transparency on white; false when it cannot be read.
inline bool ReadPage(const std::string& path, RgbImage* page) {
  if (!bookmaker::outline_vips::Start()) return false;
  using bookmaker::outline_vips::Image;
  VipsImage* out = nullptr;
  if (vips_thumbnail(path.c_str(), &out, kPageWidth, "height", kPageHeight, "crop",
                     VIPS_INTERESTING_ATTENTION, "size", VIPS_SIZE_BOTH, nullptr) != 0) {
    vips_error_clear();
    return false;
  }
  Image image(out);
  if (vips_image_hasalpha(image.get())) {
    VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
    const int status = vips_flatten(image.get(), &out, "background", white, nullptr);
    vips_area_unref(VIPS_AREA(white));
    if (status != 0) return false;
    image = Image(out);
  }
  if (vips_colourspace(image.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return false;
  image = Image(out);
  if (vips_image_get_bands(image.get()) > 3) {
    if (vips_extract_band(image.get(), &out, 0, "n", 3, nullptr) != 0) return false;
    image = Image(out);
  }
  page->width = vips_image_get_width(image.get());
  page->height = vips_image_get_height(image.get());
  return bookmaker::outline_vips::ToBytes(image, &page->rgb) &&
         page->rgb.size() == std::size_t(page->width) * page->height * 3 &&
         page->width == kPageWidth && page->height == kPageHeight;
}

// One byte a pixel as seen by eye: the lines of a black-on-white picture are
// its dark pixels.
inline std::vector<std::uint8_t> Grey(const RgbImage& p) {
  std::vector<std::uint8_t> grey(std::size_t(p.width) * p.height);
  for (std::size_t i = 0; i < grey.size(); ++i)
    grey[i] =
        std::uint8_t((p.rgb[i * 3] * 299 + p.rgb[i * 3 + 1] * 587 + p.rgb[i * 3 + 2] * 114) / 1000);
  return grey;
}

// A page-size picture to draw on, filled with one colour.
struct Canvas {
  RgbImage image;
  explicit Canvas(bookmaker::Rgb fill, int width = kPageWidth, int height = kPageHeight) {
    image.width = width;
    image.height = height;
    image.rgb.resize(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
      image.rgb[i] = fill.r;
      image.rgb[i + 1] = fill.g;
      image.rgb[i + 2] = fill.b;
    }
  }
  void Set(int x, int y, bookmaker::Rgb c) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    std::uint8_t* p = &image.rgb[(std::size_t(y) * image.width + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }
  // A disc, and a ring of the given width around its edge (none when 0).
  void Disc(int cx, int cy, double radius, bookmaker::Rgb fill, double ring = 0,
            bookmaker::Rgb ink = {30, 28, 40}) {
    for (int y = int(cy - radius - 1); y <= cy + radius + 1; ++y)
      for (int x = int(cx - radius - 1); x <= cx + radius + 1; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= radius) Set(x, y, d > radius - ring ? ink : fill);
      }
  }
  void Box(int x0, int y0, int x1, int y1, bookmaker::Rgb fill) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Set(x, y, fill);
  }
};

// picture saved as a JPEG of the given quality and read back.
inline RgbImage ThroughJpeg(const RgbImage& picture, int quality) {
  using namespace bookmaker::outline_vips;
  RgbImage back;
  Image image = FromBytes(picture.rgb, picture.width, picture.height, 3);
  void* buffer = nullptr;
  std::size_t length = 0;
  if (!image || vips_jpegsave_buffer(image.get(), &buffer, &length, "Q", quality, nullptr) != 0)
    return back;
  // The image reads the buffer as its pixels are asked for: keep it until then.
  VipsImage* read = vips_image_new_from_buffer(buffer, length, "", nullptr);
  if (read) {
    Image decoded(read);
    back.width = picture.width;
    back.height = picture.height;
    ToBytes(decoded, &back.rgb);
  }
  g_free(buffer);
  return back;
}

}  // namespace outline_test

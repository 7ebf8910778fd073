// WriteButtonFaces: a parent's book's button faces, showing its first page.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "bookmaker/face_drawing.h"
#include "bookmaker/in_process.h"
#include "bookmaker/page_maker.h"
#include "bookmaker/palette_png.h"
#include "bookmaker/quantise.h"

namespace bookmaker {
namespace {

// The width of the pressed colour's rim on a pressed face's card.
constexpr double kPressedRim = 3;

// The picture's part in a wide x high window in the middle, each pixel the
// average of the picture's pixels it covers (a photograph shrunk tenfold
// needs every pixel, not a sample of them).
RgbImage ShrunkToCover(const RgbImage& picture, int wide, int high) {
  const double scale = std::max(double(wide) / picture.width, double(high) / picture.height);
  const double left = (picture.width - wide / scale) / 2, top = (picture.height - high / scale) / 2;
  RgbImage out{wide, high, std::vector<std::uint8_t>(std::size_t(wide) * high * 3)};
  for (int y = 0; y < high; ++y) {
    const int y0 = std::clamp(int(top + y / scale), 0, picture.height - 1);
    const int y1 = std::clamp(int(top + (y + 1) / scale), y0 + 1, picture.height);
    for (int x = 0; x < wide; ++x) {
      const int x0 = std::clamp(int(left + x / scale), 0, picture.width - 1);
      const int x1 = std::clamp(int(left + (x + 1) / scale), x0 + 1, picture.width);
      unsigned long sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c)
            sum[c] += picture.rgb[(std::size_t(sy) * picture.width + sx) * 3 + c];
      const auto count = static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
      for (int c = 0; c < 3; ++c)
        out.rgb[(std::size_t(y) * wide + x) * 3 + c] = std::uint8_t((sum[c] + count / 2) / count);
    }
  }
  return out;
}

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

Surface SurfaceOf(const RgbImage& picture) {
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height));
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = &picture.rgb[(std::size_t(y) * picture.width + x) * 3];
      row[x] = 0xFF000000u | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

RgbImage PixelsOf(cairo_surface_t* s) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  RgbImage out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &out.rgb[(std::size_t(y) * w + x) * 3];
      p[0] = std::uint8_t(row[x] >> 16);
      p[1] = std::uint8_t(row[x] >> 8);
      p[2] = std::uint8_t(row[x]);
    }
  }
  return out;
}

// The face with the picture on its card; pressed, the picture is lit as the
// default faces' cards are when pressed.
RgbImage Face(cairo_surface_t* picture, int pictureWidth, int pictureHeight, int book,
              bool pressed) {
  const FaceColours colours = StageFaceColours();
  Surface face(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kFaceWidth, kFaceHeight));
  cairo_t* cr = cairo_create(face.get());
  const double d = PressOffset(pressed);
  DrawFace(cr, colours, book, pressed, [&](cairo_t* c) {
    cairo_save(c);
    cairo_clip_preserve(c);
    // The picture covers the card and its outline, centred on it.
    const double x = kCardLeft - 0.5 + d - (pictureWidth - (kCardWidth + 1)) / 2;
    const double y = kCardTop - 0.5 + d - (pictureHeight - (kCardHeight + 1)) / 2;
    cairo_set_source_surface(c, picture, std::round(x), std::round(y));
    cairo_paint(c);
    if (pressed) {
      // Lit: a glow of the pressed colour over the picture and a rim of it
      // inside the card's outline.
      const Rgb& p = colours.pressed;
      cairo_set_source_rgba(c, p.r / 255.0, p.g / 255.0, p.b / 255.0, 0.2);
      cairo_paint(c);
      cairo_set_source_rgb(c, p.r / 255.0, p.g / 255.0, p.b / 255.0);
      cairo_set_line_width(c, 2 * kPressedRim);
      cairo_stroke_preserve(c);
    }
    cairo_restore(c);
  });
  cairo_destroy(cr);
  return PixelsOf(face.get());
}

bool WriteFace(const RgbImage& face, const std::string& path, std::string* why) {
  const FaceColours c = StageFaceColours();
  Quantised q;
  if (!Quantise(face, {c.frame, c.ink, c.paper}, 256, &q, why)) {
    *why = path + ": " + *why;
    return false;
  }
  return WritePalettePng(path, face.width, face.height, q.indices, q.palette, why);
}

}  // namespace

bool WriteButtonFacesInProcess(const RgbImage& firstPage, int book, const std::string& upPath,
                               const std::string& downPath, std::string* why) {
  if (book < 1 || book > 10 || firstPage.width <= 0 || firstPage.height <= 0 ||
      firstPage.rgb.size() != std::size_t(firstPage.width) * firstPage.height * 3) {
    *why = "no picture for the faces of book " + std::to_string(book);
    return false;
  }
  const int wide = int(kCardWidth) + 1, high = int(kCardHeight) + 1;
  const double scale = std::max(double(wide) / firstPage.width, double(high) / firstPage.height);
  const RgbImage small =
      ShrunkToCover(firstPage, std::max(wide, int(std::ceil(firstPage.width * scale))),
                    std::max(high, int(std::ceil(firstPage.height * scale))));
  Surface picture = SurfaceOf(small);
  return WriteFace(Face(picture.get(), small.width, small.height, book, false), upPath, why) &&
         WriteFace(Face(picture.get(), small.width, small.height, book, true), downPath, why);
}

bool WriteButtonFaces(const RgbImage& firstPage, int book, const std::string& upPath,
                      const std::string& downPath, std::string* why) {
  std::string answer;
  return InChild(
      [&](std::string*, std::string* reason) {
        return WriteButtonFacesInProcess(firstPage, book, upPath, downPath, reason);
      },
      0, &answer, why);
}

}  // namespace bookmaker

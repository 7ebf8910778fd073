#include "bookmaker/quantise.h"

#include <libimagequant.h>

#include <memory>

namespace bookmaker {
namespace {

// Full dithering: libimagequant dithers less where the picture has edges, so
// drawings stay clean while gradients keep their smoothness.
constexpr float kDithering = 1.0f;

struct LiqFree {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_image* i) const { liq_image_destroy(i); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};

long Distance(const Rgb& a, const liq_color& b) {
  const long dr = long(a.r) - b.r, dg = long(a.g) - b.g, db = long(a.b) - b.b;
  return dr * dr + dg * dg + db * db;
}

}  // namespace

bool Quantise(const RgbImage& picture, const std::vector<Rgb>& fixed, int maxColours,
              Quantised* out, std::string* why) {
  const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
  if (picture.width <= 0 || picture.height <= 0 || picture.rgb.size() != pixels * 3 ||
      maxColours < 2 || maxColours > 256 || int(fixed.size()) > maxColours) {
    *why = "the picture does not match its size";
    return false;
  }
  std::vector<liq_color> rgba(pixels);
  for (std::size_t i = 0; i < pixels; ++i)
    rgba[i] = liq_color{picture.rgb[3 * i], picture.rgb[3 * i + 1], picture.rgb[3 * i + 2], 255};

  std::unique_ptr<liq_attr, LiqFree> attr(liq_attr_create());
  if (!attr || liq_set_max_colors(attr.get(), maxColours) != LIQ_OK ||
      liq_set_quality(attr.get(), 0, 100) != LIQ_OK || liq_set_speed(attr.get(), 3) != LIQ_OK) {
    *why = "the quantiser cannot start";
    return false;
  }
  std::unique_ptr<liq_image, LiqFree> image(
      liq_image_create_rgba(attr.get(), rgba.data(), picture.width, picture.height, 0));
  if (!image) {
    *why = "the quantiser cannot take the picture";
    return false;
  }
  for (const Rgb& c : fixed) liq_image_add_fixed_color(image.get(), liq_color{c.r, c.g, c.b, 255});
  liq_result* raw = nullptr;
  if (liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) {
    *why = "the picture cannot be reduced to a palette";
    return false;
  }
  std::unique_ptr<liq_result, LiqFree> result(raw);
  liq_set_dithering_level(result.get(), kDithering);
  std::vector<std::uint8_t> remapped(pixels);
  if (liq_write_remapped_image(result.get(), image.get(), remapped.data(), remapped.size()) !=
      LIQ_OK) {
    *why = "the picture cannot be mapped to its palette";
    return false;
  }
  const liq_palette* palette = liq_get_palette(result.get());
  const int count = int(palette->count);

  // The fixed colours take the first places, each the entry nearest to it
  // (libimagequant keeps them, up to its rounding), set to it exactly.
  std::vector<int> newIndex(std::size_t(count), -1);
  out->palette.clear();
  for (const Rgb& c : fixed) {
    int best = -1;
    for (int i = 0; i < count; ++i) {
      if (newIndex[std::size_t(i)] >= 0) continue;
      if (best < 0 || Distance(c, palette->entries[i]) < Distance(c, palette->entries[best]))
        best = i;
    }
    if (best < 0) {
      *why = "the palette has no room for its fixed colours";
      return false;
    }
    newIndex[std::size_t(best)] = int(out->palette.size());
    out->palette.push_back(c);
  }
  for (int i = 0; i < count; ++i) {
    if (newIndex[std::size_t(i)] >= 0) continue;
    newIndex[std::size_t(i)] = int(out->palette.size());
    const liq_color& e = palette->entries[i];
    out->palette.push_back(Rgb{e.r, e.g, e.b});
  }
  out->indices.resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) out->indices[i] = std::uint8_t(newIndex[remapped[i]]);
  return true;
}

}  // namespace bookmaker

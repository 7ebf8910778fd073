#include "bookmaker/outline_lines.h"

#include <algorithm>
#include <cmath>

#include "bookmaker/outline_vips.h"

namespace bookmaker {

std::vector<std::uint8_t> DrawBorders(const RegionMap& map, float width) {
  const int w = map.width, h = map.height, n = w * h;
  // The pixels on either side of each border: a band two pixels wide
  // centred on the border.
  std::vector<float> band(n, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      if (x + 1 < w && map.region[i] != map.region[i + 1]) band[i] = band[i + 1] = 1.0f;
      if (y + 1 < h && map.region[i] != map.region[i + w]) band[i] = band[i + w] = 1.0f;
    }
  // Blurred, the band falls off smoothly across the border; cut at the level
  // it has at half the line's width, with a soft step of about a pixel.
  const double sigma = 1.0;
  std::vector<float> soft;
  if (!outline_vips::ToFloats(
          outline_vips::GaussBlur(outline_vips::FromFloats(band, w, h, 1), sigma), &soft) ||
      int(soft.size()) != n)
    return {};
  auto level = [&](double distance) {
    auto phi = [](double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
    return float(phi((1.0 - distance) / sigma) - phi((-1.0 - distance) / sigma));
  };
  const float outer = level(width / 2.0 + 0.5), inner = level(width / 2.0 - 0.5);
  std::vector<std::uint8_t> out(n);
  for (int i = 0; i < n; ++i) {
    const float t = std::clamp((soft[i] - outer) / (inner - outer), 0.0f, 1.0f);
    out[i] = std::uint8_t(std::lround(255.0f * (1.0f - t)));
  }
  return out;
}

}  // namespace bookmaker

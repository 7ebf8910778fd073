#include "bookmaker/outline_colours.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace bookmaker {
namespace {

// The histogram keeps 5 bits of each channel.
constexpr int kBins = 32 * 32 * 32;
int BinOf(const std::uint8_t* rgb) {
  return (rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | rgb[2] >> 3;
}

float Linear(float channel) {
  const float c = channel / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float Lightness(float r, float g, float b) {
  const float y = 0.2126f * Linear(r) + 0.7152f * Linear(g) + 0.0722f * Linear(b);
  return y > 0.008856f ? 116.0f * std::cbrt(y) - 16.0f : 903.3f * y;
}

std::vector<ColourMode> FindColourModes(const RgbImage& picture, int maxModes, double minShare) {
  const std::size_t n = std::size_t(picture.width) * picture.height;
  std::vector<int> count(kBins, 0);
  std::vector<double> sum(kBins * 3, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &picture.rgb[i * 3];
    const int bin = BinOf(p);
    ++count[bin];
    sum[bin * 3] += p[0];
    sum[bin * 3 + 1] += p[1];
    sum[bin * 3 + 2] += p[2];
  }
  std::vector<int> order(kBins);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });

  // A colour that straddles a bin border fills two bins: the second is the
  // same colour, not a mode of its own.
  std::vector<ColourMode> modes;
  const double least = std::max(1.0, minShare * double(n));
  for (int bin : order) {
    if (count[bin] < least || int(modes.size()) >= maxModes) break;
    ColourMode m;
    m.r = float(sum[bin * 3] / count[bin]);
    m.g = float(sum[bin * 3 + 1] / count[bin]);
    m.b = float(sum[bin * 3 + 2] / count[bin]);
    bool seen = false;
    for (const ColourMode& o : modes) {
      const float dr = o.r - m.r, dg = o.g - m.g, db = o.b - m.b;
      if (dr * dr + dg * dg + db * db < kModeTolerance * kModeTolerance * 1.5f) seen = true;
    }
    if (!seen) modes.push_back(m);
  }

  // Each mode's colour becomes the mean of the pixels nearest it, and its
  // count those pixels.
  const std::vector<int> of = AssignModes(picture, modes);
  std::vector<double> r(modes.size()), g(modes.size()), b(modes.size());
  std::vector<int> pixels(modes.size(), 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (of[i] < 0) continue;
    const std::uint8_t* p = &picture.rgb[i * 3];
    r[of[i]] += p[0];
    g[of[i]] += p[1];
    b[of[i]] += p[2];
    ++pixels[of[i]];
  }
  std::vector<ColourMode> refined;
  for (std::size_t k = 0; k < modes.size(); ++k) {
    if (pixels[k] < least) continue;
    ColourMode m;
    m.r = float(r[k] / pixels[k]);
    m.g = float(g[k] / pixels[k]);
    m.b = float(b[k] / pixels[k]);
    m.pixels = pixels[k];
    m.lightness = Lightness(m.r, m.g, m.b);
    refined.push_back(m);
  }
  std::stable_sort(refined.begin(), refined.end(),
                   [](const ColourMode& a, const ColourMode& b) { return a.pixels > b.pixels; });
  return refined;
}

std::vector<int> AssignModes(const RgbImage& picture, const std::vector<ColourMode>& modes) {
  const std::size_t n = std::size_t(picture.width) * picture.height;
  std::vector<int> of(n, -1);
  const float limit = kModeTolerance * kModeTolerance;
  for (std::size_t i = 0; i < n; ++i) {
    float best = limit;
    for (std::size_t k = 0; k < modes.size(); ++k) {
      const float d = ColourDistanceSquared(modes[k], &picture.rgb[i * 3]);
      if (d <= best) {
        best = d;
        of[i] = int(k);
      }
    }
  }
  return of;
}

}  // namespace bookmaker

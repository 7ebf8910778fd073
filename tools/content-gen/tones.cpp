#include "tools/content-gen/tones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace content {
namespace {

using bookmaker::kSampleRate;

constexpr double kPi = 3.14159265358979323846;

std::int16_t Clip(double v) { return std::int16_t(std::lround(std::clamp(v, -32767.0, 32767.0))); }

}  // namespace

Samples Click() {
  // A wooden tick: a falling tone over a short burst of noise.
  const int n = kSampleRate * 35 / 1000;
  Samples s(n);
  std::uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    const double noise = double((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
    const double t = double(i) / kSampleRate;
    const double env = std::exp(-t * 180.0);
    const double tone = std::sin(2 * kPi * (1800.0 - 9000.0 * t) * t);
    s[i] = Clip((0.55 * tone + 0.35 * noise) * env * 26000.0);
  }
  return s;
}

Samples Chime(const std::vector<int>& keys) {
  const int step = kSampleRate * 16 / 100;  // 160 ms a note
  const int ring = kSampleRate * 9 / 10;
  const std::size_t n = std::size_t(step) * (keys.size() ? keys.size() - 1 : 0) + ring;
  std::vector<double> mix(n, 0.0);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const double f = 440.0 * std::pow(2.0, (keys[k] - 69) / 12.0);
    const int len = k + 1 == keys.size() ? ring : step * 3;
    for (int i = 0; i < len && k * step + i < n; ++i) {
      const double t = double(i) / kSampleRate;
      const double env =
          std::exp(-t * (k + 1 == keys.size() ? 4.0 : 7.0)) * std::min(1.0, t * 400.0);
      mix[k * step + i] +=
          env * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(2 * kPi * 2.0 * f * t) +
                 0.1 * std::sin(2 * kPi * 3.0 * f * t));
    }
  }
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  Samples s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = Clip(peak > 0 ? mix[i] / peak * 0.7 * 32767 : 0);
  return s;
}

}  // namespace content

#include "bookmaker/peak_limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

namespace bookmaker {

Samples AmplifyBelowCeiling(const Samples& samples, double gain, double ceilingDb) {
  const std::size_t n = samples.size();
  const double ceiling = 32767.0 * std::pow(10.0, ceilingDb / 20);
  // The gain each sample allows, as a fraction of gain.
  std::vector<double> allowed(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double loud = std::abs(double(samples[i])) * gain;
    allowed[i] = loud > ceiling ? ceiling / loud : 1.0;
  }
  // The least allowed within w samples either side, then that averaged over
  // w samples either side: every average around a peak only takes in values
  // at most the peak's own, so the peak stays below the ceiling, and the gain
  // moves over 2w samples rather than jumping.
  const std::size_t w = kSampleRate * 5 / 1000;
  std::vector<double> least(n);
  std::deque<std::size_t> window;  // indices of rising allowed values
  for (std::size_t i = 0, next = 0; i < n; ++i) {
    for (; next < n && next <= i + w; ++next) {
      while (!window.empty() && allowed[window.back()] >= allowed[next]) window.pop_back();
      window.push_back(next);
    }
    while (window.front() + w < i) window.pop_front();
    least[i] = allowed[window.front()];
  }
  std::vector<double> sums(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) sums[i + 1] = sums[i] + least[i];
  Samples out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t from = i > w ? i - w : 0, to = std::min(n, i + w + 1);
    const double smooth = (sums[to] - sums[from]) / double(to - from);
    const double v = double(samples[i]) * gain * std::min(smooth, allowed[i]);
    out[i] = std::int16_t(std::lround(std::clamp(v, -ceiling, ceiling)));
  }
  return out;
}

}  // namespace bookmaker

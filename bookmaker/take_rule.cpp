#include "bookmaker/take_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bookmaker {

int PeakOf(const std::int16_t* samples, std::size_t n) {
  int peak = 0;
  for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(samples[i])));
  return peak;
}

double PeakDbfs(int peak) {
  if (peak <= 0) return -100.0;
  return std::max(-100.0, 20.0 * std::log10(double(peak) / 32768.0));
}

TakeVerdict JudgeTake(const std::vector<std::int16_t>& samples, int rate) {
  if (rate <= 0 || PeakOf(samples.data(), samples.size()) < kQuietestSound) {
    return TakeVerdict::NothingHeard;
  }
  const std::size_t block = std::max<std::size_t>(1, std::size_t(rate * kSoundBlockSeconds));
  std::size_t soundSamples = 0;
  for (std::size_t at = 0; at < samples.size(); at += block) {
    const std::size_t n = std::min(block, samples.size() - at);
    if (PeakOf(&samples[at], n) >= kQuietestSound) soundSamples += n;
  }
  return double(soundSamples) >= kShortestSoundSeconds * rate ? TakeVerdict::Keep
                                                              : TakeVerdict::TooShort;
}

}  // namespace bookmaker

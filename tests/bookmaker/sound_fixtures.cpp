#include "sound_fixtures.h"

#include <sndfile.h>

#include <cmath>

namespace bookmaker_test {

std::vector<float> MakeReading(const Reading& r, int rate) {
  constexpr double kPi = 3.14159265358979323846;
  const auto lead = std::size_t(r.leadSeconds * rate), speech = std::size_t(r.speechSeconds * rate),
             tail = std::size_t(r.tailSeconds * rate);
  std::vector<float> s(lead + speech + tail);
  std::uint32_t seed = 7;
  const double noise = r.peak / 1000;  // -60 dB
  for (std::size_t i = 0; i < s.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    s[i] = float(noise * (double(seed >> 8) / double(1 << 24) * 2 - 1));
  }
  for (std::size_t i = 0; i < speech; ++i) {
    const double t = double(i) / rate;
    // Four syllables a second, each rising from nothing and falling back.
    const double syllable = 0.5 * (1 - std::cos(2 * kPi * 4 * t));
    double voice = 0;
    for (int h = 1; h <= 6; ++h) voice += std::sin(2 * kPi * r.pitchHz * h * t) / h;
    s[lead + i] += float(r.peak * syllable * voice / 1.8);
  }
  if (r.clickPeak > 0) {
    for (double at : {0.3, 0.7}) {
      const auto k = lead + std::size_t(at * rate);
      for (int j = 0; j < 20; ++j) s[k + j] = float((j % 2 ? -1 : 1) * r.clickPeak);
    }
  }
  return s;
}

bool WriteSound(const std::string& path, int format, int rate, int channels,
                const std::vector<float>& mono) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> frames;
  for (float v : mono) frames.insert(frames.end(), std::size_t(channels), v);
  const sf_count_t n = sf_writef_float(f, frames.data(), sf_count_t(mono.size()));
  return sf_close(f) == 0 && n == sf_count_t(mono.size());
}

Sound ReadSound(const std::string& path) {
  Sound s;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return s;
  s.rate = info.samplerate;
  s.channels = info.channels;
  s.format = info.format;
  s.samples.resize(std::size_t(info.frames) * std::size_t(info.channels));
  s.ok = sf_read_short(f, s.samples.data(), sf_count_t(s.samples.size())) ==
         sf_count_t(s.samples.size());
  sf_close(f);
  return s;
}

}  // namespace bookmaker_test

// The book's sounds are 22,050 Hz 16-bit mono PCM waves: written so, and read
// from any PCM wave as such.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bookmaker {

constexpr int kSampleRate = 22050;

using Samples = std::vector<std::int16_t>;

bool WriteWave(const std::string& path, const Samples& samples, std::string* error);

// Reads a PCM wave of 8 or 16 bits, any rate and channel count, as mono
// 22,050 Hz samples.
bool ReadWaveAsMono(const std::string& path, Samples* out, std::string* error);

}  // namespace bookmaker

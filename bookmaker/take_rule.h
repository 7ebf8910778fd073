// Whether a parent's take of a page is worth keeping: a take with no sound in
// it, or hardly any, means the microphone is off, muted or not the one in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bookmaker {

enum class TakeVerdict { Keep, NothingHeard, TooShort };

// -40 dBFS of 16-bit samples: quieter than this is the room, not a voice.
constexpr int kQuietestSound = 328;
constexpr double kShortestSoundSeconds = 0.5;
// The take is looked at in blocks of this length; a block is sound when its
// peak reaches kQuietestSound.
constexpr double kSoundBlockSeconds = 0.02;

// Keep when the take holds at least half a second of sound; NothingHeard when
// its peak stays below -40 dBFS; TooShort otherwise (a key's click, a cough).
TakeVerdict JudgeTake(const std::vector<std::int16_t>& samples, int rate);

// The largest magnitude among n samples, 0 to 32768.
int PeakOf(const std::int16_t* samples, std::size_t n);

// A peak as dBFS, -100 for silence.
double PeakDbfs(int peak);

}  // namespace bookmaker

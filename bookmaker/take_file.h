// A parent's take of a page saved as the page's recording, never losing the
// recording it replaces when anything goes wrong.
#pragma once

#include <string>
#include <vector>

#include "bookmaker/wave_file.h"

namespace bookmaker {

// The bytes of a 16-bit mono PCM wave of samples at rate; empty when rate is
// not a sound's or the take is too long for a wave file.
std::string TakeWaveBytes(const Samples& samples, int rate);

// Saves the take as recordingPath: written into a hidden temporary file in the
// same folder, flushed to the disk and renamed over recordingPath in one step,
// so that a failure at any point leaves the earlier recording as it was and
// no temporary file behind (false with a plain reason). Only then are
// otherRecordings (the page's recordings in other formats) removed; one that
// cannot be removed is added to *notRemoved with its reason, and the new take
// is kept all the same. A name in otherRecordings that is the new recording
// itself is left alone.
bool SaveTake(const std::string& recordingPath, const std::vector<std::string>& otherRecordings,
              const Samples& samples, int rate, std::string* why,
              std::vector<std::string>* notRemoved);

}  // namespace bookmaker

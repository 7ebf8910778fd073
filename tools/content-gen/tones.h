// The stage's sounds that are made rather than spoken: a click and bell
// chimes, as 22,050 Hz mono samples.
#pragma once

#include <vector>

#include "bookmaker/wave_file.h"

namespace content {

using bookmaker::Samples;

Samples Click();
// Bell notes (MIDI keys) one after the other, the last one ringing on.
Samples Chime(const std::vector<int>& keys);

}  // namespace content

// Raising a recording to the book's loudness without clipping its peaks.
#pragma once

#include "bookmaker/wave_file.h"

namespace bookmaker {

// The samples times gain, turned down smoothly (over a few milliseconds, so
// that no click is heard) around the peaks that would pass ceilingDb of full
// scale, so that none does.
Samples AmplifyBelowCeiling(const Samples& samples, double gain, double ceilingDb);

}  // namespace bookmaker

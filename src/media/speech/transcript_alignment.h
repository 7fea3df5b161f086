#pragma once
// A transcript's words lined up on the voice its media's waveform shows, so that word edges sit on the sound
// rather than where the recogniser guessed them.

#include <cstdint>
#include <span>

#include "media/analysis_model/analysis_results.h"

namespace corvelin {

// The transcript with the same language and engine and its words moved onto the voiced stretches of the waveform:
// `peaks` are linear magnitudes, `bins_per_second` of them a second, the first at `offset` seconds of the
// transcript's time. The alignment is not in this build yet: the words keep the recogniser's times.
Transcript aligned(const Transcript& transcript, std::span<const float> peaks, std::int64_t bins_per_second,
                   double offset);

}  // namespace corvelin

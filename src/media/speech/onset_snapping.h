#pragma once
// A recogniser's word times are token estimates and often start a word in the silence before it. Onset snapping
// measures the window of sound the words were recognised from in 20 ms frames every 10 ms and moves each word
// that starts in a quiet frame forward to the first loud enough frame: within 0.8 s, and never to within 10 ms of
// the next word's start. "Loud enough" is 12 dB over the window's second percentile, at least -50 dB.

#include <cstddef>
#include <span>
#include <vector>

#include "media/analysis_model/analysis_results.h"

namespace corvelin {

// A word's start and end in seconds from the window's first sample.
struct OnsetSpan {
  double start = 0;
  double end = 0;

  friend bool operator==(const OnsetSpan&, const OnsetSpan&) = default;
};

// What a snap did: how many spans or words moved, and the level that counted as sound (dB).
struct OnsetSnap {
  std::size_t moved = 0;
  double floor = 0;

  friend bool operator==(const OnsetSnap&, const OnsetSnap&) = default;
};

struct OnsetSnapping {
  // Moves the starts of `words`, whose times are on the media's timeline, over the window's `samples`, whose first
  // sample lies at `base` seconds. Moved words land on the 1/48000 s grid; the others keep their exact times.
  static OnsetSnap snap_words(std::vector<TranscriptWord>& words, std::span<const float> samples, double rate,
                              double base);
  // The same over spans, changed in place. A span whose start is not finite stays as it is.
  static OnsetSnap snap(std::vector<OnsetSpan>& spans, std::span<const float> samples, double rate);
  // The level of each frame in dB (-120 for a frame without samples); no frames for rates under 100 Hz. Sound
  // shorter than a frame still has one.
  static std::vector<double> levels(std::span<const float> samples, double rate);
};

}  // namespace corvelin

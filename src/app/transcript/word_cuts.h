#pragma once
// Cutting by words: the timeline ranges whose ripple removal takes a span of selected words, and the pause
// after them, out of the programme, and the locked track such a cut would have to move.

#include <cstddef>
#include <vector>

#include "app/transcript/words.h"
#include "core/time/time_range.h"

namespace corvelin {
struct Project;
struct Track;
}  // namespace corvelin

namespace corvelin::app::transcript {

// Positions in Words::words, both inclusive.
struct WordSpan {
  std::size_t first = 0;
  std::size_t last = 0;
};

// Sorted, disjoint ranges. `transcripts` is the map `words` was read from. Empty for a span past the words,
// an empty span, no transcripts, or a frame rate that is not positive.
std::vector<TimeRange> word_cuts(const Project& project, const Words& words, const Transcripts& transcripts,
                                 WordSpan span);

// The first track (video, audio, then look) that is locked, ripples, and holds a clip ending after the
// earliest range start; null when none blocks.
const Track* locked_in_the_way(const Project& project, const std::vector<TimeRange>& ranges);

}  // namespace corvelin::app::transcript

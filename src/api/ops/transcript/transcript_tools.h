#pragma once
// Where transcript words are heard on the timeline: the tracks that carry speech, and the placing of one
// media item's transcript words through the clips that play that item. A word goes to the clip that plays
// the most of it (the earlier clip on a tie), is placed again in every other clip that plays more than half
// of it, and is dropped when less than half of it is heard anywhere.

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/model/clip.h"
#include "core/model/project.h"
#include "core/time/time.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {

// One transcript word placed through one clip, in timeline time.
struct PlacedWord {
  std::string clip;      // the clip that plays it
  std::size_t word = 0;  // its index in the transcript's word list
  Time start;
  Time end;

  friend bool operator==(const PlacedWord&, const PlacedWord&) = default;
};

namespace transcript_tools {

// The unmuted audio tracks that carry the take's speech (ripple mode cut, not named "System audio"), in
// order; when there is none, every unmuted audio track. The video tracks are never consulted.
std::vector<const Track*> speech_tracks(const Project& project);

// The transcript's words placed through the clips, all of which play the transcript's media item. Freeze
// frames and clips without a positive speed or length place nothing. Sorted by start, end and word index.
std::vector<PlacedWord> placements(const Transcript& transcript, std::span<const Clip* const> clips);

}  // namespace transcript_tools

}  // namespace corvelin

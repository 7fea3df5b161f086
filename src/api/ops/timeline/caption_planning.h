#pragma once
// Captions from what is said: the speech map's words grouped into short captions (a word limit, a longest pause,
// a longest caption, a sentence end), timed on the project's frame grid with a tail after the last word, and the
// text clip that shows one caption with its words timed for highlighting. One-line presets show a few words;
// two-line presets (those that set a line height) lay a longer caption out as up to two lines.

#include <cstdint>
#include <string>
#include <vector>

#include "api/ops/transcript/transcript_tools.h"
#include "core/model/clip.h"
#include "core/time/time.h"

namespace corvelin {

struct PlannedCaptionGroup {
  Time start;  // timeline, on the frame grid
  Time end;
  std::vector<SpokenWord> words;
};

namespace caption_planning {

// The timing of one kind of caption.
struct CaptionTiming {
  Time pause;              // the longest pause inside a caption
  Time longest;            // first word's start to last word's end
  Time tail;               // after the last word
  std::int64_t words = 3;  // words per caption when the caller gives none
};

CaptionTiming timing(bool two_line);

// Words in timeline order; captions in timeline order. A word heard twice (two speech tracks, overlapping clips)
// is captioned once. No captions for a frame rate that is not positive.
std::vector<PlannedCaptionGroup> captions(const std::vector<SpokenWord>& words, std::int64_t most_words, Time pause,
                                          Time longest, Time tail, std::int64_t rate_numerator,
                                          std::int64_t rate_denominator);
std::vector<PlannedCaptionGroup> captions_in_style(const std::vector<SpokenWord>& words, bool two_line,
                                                   std::int64_t most_words, std::int64_t rate_numerator,
                                                   std::int64_t rate_denominator);

// A new text clip over the caption, tagged "captions", named by its words.
Clip caption_clip(const PlannedCaptionGroup& caption, const std::string& preset_id, bool two_line,
                  std::int64_t words_per_caption);

}  // namespace caption_planning
}  // namespace corvelin

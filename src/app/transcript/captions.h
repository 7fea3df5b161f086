#pragma once
// The edits behind the captions and word fixes: removing every caption clip, fixing one word of a caption
// clip, fixing one word of a recording's transcript everywhere it plays, and the captions card the
// inspector shows. Each builder returns nothing when there is nothing to change.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/transcript/words.h"
#include "core/commands/edit_batch.h"

namespace corvelin {
struct Clip;
struct Project;
struct Track;
class TrackList;
}  // namespace corvelin

namespace corvelin::app::transcript {

struct CaptionCard {
  std::string clip;
  std::vector<std::string> words;  // the text's word tokens
  double start = 0;                // seconds
  double end = 0;
  bool locked = false;

  friend bool operator==(const CaptionCard&, const CaptionCard&) = default;
};

// Whether the clip is a caption: a text clip on a track named "Captions" or tagged "captions".
bool is_caption(const Track& track, const Clip& clip);
// The caption clips, in track then clip order.
std::vector<std::string> caption_clips(const TrackList& tracks);
// The first of them; null when there is none.
const Clip* first_caption(const TrackList& tracks);

std::optional<EditBatch> remove_all(const Project& project, std::int64_t revision);
std::optional<CaptionCard> caption_card(const Project& project, std::string_view clip_id);
std::optional<EditBatch> fix_word(const Project& project, std::string_view clip_id, std::size_t token,
                                  std::string_view text, std::int64_t revision);
// `transcripts` is the corrected map `words` was read from.
std::optional<EditBatch> fix_transcript_word(const Words& words, const Transcripts& transcripts, std::size_t position,
                                             std::string_view text, std::int64_t revision);

}  // namespace corvelin::app::transcript

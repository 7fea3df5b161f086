#pragma once
// The speech map: where each transcribed word is heard on the timeline. Transcripts are timed in their
// media's own time; clips play trimmed, moved and sped-up stretches of that media. The map carries every
// word of the media on the speech tracks through the clips that play it, together with the stretches of
// the timeline whose speech has no transcript yet. Captions, section cuts, search, pauses and the read-outs
// all reason about speech through it, so every clip edge is decided here once:
//   - a word goes to the clip that plays the most of it (a tie to the earlier clip);
//   - it is also placed in every other clip that plays more than half of it (a repeated stretch);
//   - it disappears when less than half of it is heard anywhere.
// A word of zero or negative length counts as one flick long. Nothing here changes the project.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/model/clip.h"
#include "core/model/media_item.h"
#include "core/model/track.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_results.h"

namespace corvelin {

struct Project;

namespace seams {
class AnalysisSource;
}

// One transcript word as heard on the timeline.
struct SpokenWord {
  std::string text;
  Time start;         // timeline
  Time end;           // never before start
  std::string clip;   // the clip that plays it
  std::string media;  // the media item whose transcript holds it
  std::optional<double> confidence;
  std::optional<std::string> heard;

  friend bool operator==(const SpokenWord&, const SpokenWord&) = default;
};

// One transcript word (by its index in the transcript's list) placed through one clip, in timeline time.
struct PlacedWord {
  std::string clip;
  std::size_t word = 0;
  Time start;
  Time end;

  friend bool operator==(const PlacedWord&, const PlacedWord&) = default;
};

struct SpeechMap {
  std::vector<SpokenWord> words;                 // by (start, end), stable
  std::vector<TimeRange> transcribed;            // speech clips whose media has a transcript, joined
  std::vector<TimeRange> untranscribed;          // speech clips whose media has none yet, joined
  std::vector<std::string> untranscribed_media;  // ascending bytes, each once
  std::vector<Clip> clips;                       // every speech clip: speech-track order, then the track's clip order

  friend bool operator==(const SpeechMap&, const SpeechMap&) = default;
};

// A media item's transcript, or none when it has none yet.
using TranscriptLookup = std::function<std::optional<Transcript>(const MediaItem&)>;

namespace transcript_tools {

// The words of context on each side of a word range or a pause.
inline constexpr std::size_t kContextWords = 4;

// The unmuted audio tracks that carry speech (ripple mode cut, not named "System audio" in any case), or
// every unmuted audio track when none does. Borrowed from the project.
std::vector<const Track*> speech_tracks(const Project& project);

// The map with each media item's transcript from the analysis source's `transcript` (fixes applied).
SpeechMap speech_map(const Project& project, seams::AnalysisSource& analysis);
// The map with transcripts from `lookup`, asked at most once per media item.
SpeechMap speech_map_transcripts(const Project& project, const TranscriptLookup& lookup);

// The transcript's words placed through clips that all play its media, sorted by (start, end, word).
// Freeze frames and clips whose speed or duration is not above zero place nothing.
std::vector<PlacedWord> placements(const Transcript& transcript, std::span<const Clip* const> clips);

// Placed words as spoken words of the media item `media_id`, in the same order.
std::vector<SpokenWord> words(const std::vector<PlacedWord>& placed, const Transcript& transcript,
                              const std::string& media_id);

// The words one clip plays as they fall on its track. Its neighbours of the same media on the track
// (enabled, unmuted, not frozen) take part, so a word shared at an edge goes where the map puts it; the
// clip itself takes part even when disabled or muted. Empty for a clip that shows no media.
std::vector<SpokenWord> words_on(const Transcript& transcript, const Clip& clip, const Track& track);

// The texts of up to `count` words before `index` (exclusive), and of up to `count` words from `index`
// on, joined by single spaces; an index past the end counts as the end.
template <class Word>
std::string context_up_to(const std::vector<Word>& words, std::size_t index, std::size_t count) {
  const std::size_t last = index < words.size() ? index : words.size();
  std::string out;
  for (std::size_t i = last > count ? last - count : 0; i < last; ++i) {
    if (!out.empty()) out += ' ';
    out += words[i].text;
  }
  return out;
}
template <class Word>
std::string context_from(const std::vector<Word>& words, std::size_t index, std::size_t count) {
  std::string out;
  for (std::size_t i = index; i < words.size() && i - index < count; ++i) {
    if (!out.empty()) out += ' ';
    out += words[i].text;
  }
  return out;
}

// Whether the voice breaks at a timeline time: no speech clip plays across it and no speech track
// continues the same recording there (within half a frame, at the same speed).
bool voice_breaks(Time time, const Project& project);

// The stretch of media a clip plays: nothing for a freeze frame, else its duration times its speed on the
// 1/48,000 s grid (halves away from zero).
Time source_span(const Clip& clip);
// How long `media_length` of media plays on the timeline at `speed`, on the 1/48,000 s grid (halves away
// from zero); saturating, so a speed of zero or far from one gives a huge length rather than overflow.
Time timeline_length(Time media_length, double speed);
// The timeline time at which `clip` plays media time `media_time`.
Time timeline_time(const Clip& clip, Time media_time);

}  // namespace transcript_tools
}  // namespace corvelin

#pragma once
// The earlier editor's captions carried into a twin: the package transcript's words (with the editor's
// word overrides) placed on the twin's timeline through its spans, grouped into caption cues and made
// into one text clip each on a "Captions" track. The settings are kept in the project's metadata so that
// they can be found again.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_value.h"
#include "core/look/text_style.h"
#include "format/edit/edit_captions.h"
#include "format/recording/session_transcript.h"
#include "format/sv/sv_timeline.h"

namespace corvelin {
struct EditBatch;
struct Project;
}  // namespace corvelin

namespace corvelin::format {

struct SVPackage;

// One caption word, in seconds on the twin's timeline.
struct SVCaptionsWord {
  std::string text;
  double start = 0;
  double end = 0;

  friend bool operator==(const SVCaptionsWord&, const SVCaptionsWord&) = default;
};

// One caption, in seconds on the twin's timeline, with its words wrapped into lines.
struct SVCaptionsCue {
  std::vector<SVCaptionsWord> words;
  std::vector<std::string> lines;
  double start = 0;
  double end = 0;

  friend bool operator==(const SVCaptionsCue&, const SVCaptionsCue&) = default;
};

namespace sv_captions {

inline constexpr std::string_view track_id = "trk_svcaptions";

// "Scrivala captions": the captions track and one clip per cue, snapped to the project's frames. None
// when captions are off, the package has no transcript, no word plays, or the project's frame rate gives
// no frame to snap to.
std::optional<EditBatch> batch(const Project& project, const SVPackage& package, const std::vector<SVSpan>& spans);

// The number of cues of the package's captions (also those too short to make a clip); 0 when captions
// are off or the package has no transcript.
std::int64_t clip_count(const SVPackage& package, const std::vector<SVSpan>& spans);

std::vector<SVCaptionsCue> cues(const SessionTranscript& transcript, const EditCaptions& settings,
                                const std::vector<SVSpan>& spans);

// The transcript's words that the timeline plays, overrides applied and blank words dropped, in
// timeline order.
std::vector<SVCaptionsWord> words(const SessionTranscript& transcript, const EditCaptions& settings,
                                  const std::vector<SVSpan>& spans);

// Cues of at most twice the words per line, broken at pauses of 0.7 s and at sentence ends, each ending
// 0.3 s after its last word but never past the next cue's start.
std::vector<SVCaptionsCue> group(const std::vector<SVCaptionsWord>& words, std::int64_t words_per_line);

// Whether the text ends in ".", "!" or "?".
bool ends_sentence(std::string_view text);

// The caption text style for the canvas: empty where the canvas scale leaves the preset's size as it is.
TextStyle text_style(const EditCaptions& settings, std::int64_t width, std::int64_t height);

// "captions.preset", "sv.captions" (the settings as compact JSON) and "sv.captions.made" (the count).
std::map<std::string, JSONValue> metadata(const EditCaptions& settings, std::int64_t count);

// The settings stored in the project's metadata, sanitised; none when missing or unreadable.
std::optional<EditCaptions> settings(const Project& project);

// "sv-" and the style's name.
std::string preset_id(EditCaptionsStyle style);

}  // namespace sv_captions
}  // namespace corvelin::format

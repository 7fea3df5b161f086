#pragma once
// What the views show about a script text without storing anything: its chapters as the editor splits
// them, the cues found in them, its word count and a one-line title. Pure, and run on the shown text so
// that unsaved typing is reflected.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/script/chapter_parser.h"

namespace corvelin::app::scripts {

struct ScriptFacts {
  std::vector<std::string> chapters;    // split at lines "---", each trimmed
  std::vector<format::CueMarker> cues;  // chapter after chapter; offsets within their own chapter
  std::uint64_t words = 0;              // runs of non-White_Space over the chapters

  static ScriptFacts of_text(std::string_view text);
  // The first line that is not empty once trimmed and stripped of its leading "#"s; "(empty)" when none.
  static std::string title(std::string_view text);

  friend bool operator==(const ScriptFacts&, const ScriptFacts&) = default;
};

// "pause", "camera", "action", "speed" or "custom".
std::string_view cue_kind_word(format::CueType kind);

}  // namespace corvelin::app::scripts

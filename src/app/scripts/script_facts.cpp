/*
 * Derives the facts from the text on each call and keeps no state: the text is split into chapters
 * first, then cues and words are gathered chapter by chapter. The title is searched in the raw
 * text instead, so a separator line can become the title.
 */
#include "app/scripts/script_facts.h"

#include <algorithm>

#include "format/script/script.h"

namespace corvelin::app::scripts {

ScriptFacts ScriptFacts::of_text(std::string_view text) {
  ScriptFacts facts;
  facts.chapters = format::writer_chapters(text);
  for (const std::string& chapter : facts.chapters) {
    std::vector<format::CueMarker> found = format::cue_markers(chapter);
    facts.cues.insert(facts.cues.end(), found.begin(), found.end());
    facts.words += format::word_count(chapter);
  }
  return facts;
}

std::string ScriptFacts::title(std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    // Without a further newline `find` gives npos, which `min` turns into the end of the text; the
    // next start then lies past the end and stops the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = format::trim_whitespaces_and_newlines(text.substr(start, end - start));
    // "## Opening" becomes " Opening" and is trimmed again below; a line of "#"s alone is removed
    // whole and skipped.
    line.remove_prefix(std::min(line.find_first_not_of('#'), line.size()));
    line = format::trim_whitespaces_and_newlines(line);
    if (!line.empty()) return std::string(line);
    start = end + 1;
  }
  return "(empty)";
}

std::string_view cue_kind_word(format::CueType kind) {
  switch (kind) {
    case format::CueType::pause: return "pause";
    case format::CueType::camera: return "camera";
    case format::CueType::action: return "action";
    case format::CueType::speed: return "speed";
    case format::CueType::custom: break;
  }
  return "custom";
}

}  // namespace corvelin::app::scripts

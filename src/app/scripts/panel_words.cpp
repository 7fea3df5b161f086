/*
 * Turns the open script's flags and the text's counts into short labels, with the status passed
 * into the facts line as ready text.
 */
#include "app/scripts/panel_words.h"

#include <fmt/format.h>

namespace corvelin::app::scripts {

std::string_view status_word(const OpenScript& open) {
  // Tested first because a script is marked lost while it still has unsaved text; a later place
  // would hide the deletion.
  if (open.lost) return "deleted";
  if (open.draft_id) return "new, not saved yet";
  if (open.from_camera_hub) return "Revazi Zav's";
  if (open.dirty) return "editing…";
  return "saved";
}

std::string count_text(std::uint64_t count, std::string_view noun) {
  return count == 1 ? fmt::format("1 {}", noun) : fmt::format("{} {}s", count, noun);
}

std::string facts_line(const ScriptFacts& facts, std::string_view status) {
  return fmt::format("{} · {} · {} words · {}", count_text(facts.chapters.size(), "chapter"),
                     count_text(facts.cues.size(), "cue"), facts.words, status);
}

}  // namespace corvelin::app::scripts

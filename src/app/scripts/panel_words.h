#pragma once
// The vault panel's words about the open script, worked out without drawing: how it stands (saved, being
// edited, a draft, read only, or recovered after its file went), the counts with their nouns, and the facts
// line under the script's name.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/scripts/script_facts.h"
#include "app/scripts/script_library.h"

namespace corvelin::app::scripts {

// The first that applies: "deleted" (its file went while typed text was kept), "new, not saved yet",
// "Revazi Zav's", "editing…", "saved".
std::string_view status_word(const OpenScript& open);
// "1 chapter", "0 chapters", "3 chapters": the noun is made plural for any count but one.
std::string count_text(std::uint64_t count, std::string_view noun);
// "2 chapters · 0 cues · 5 words · saved".
std::string facts_line(const ScriptFacts& facts, std::string_view status);

}  // namespace corvelin::app::scripts

#pragma once
// The permissions walk's words for a step and for its state, as its chips show them.

#include <string_view>

#include "app/record/walk.h"

namespace corvelin::app::editor {

// "Camera", "Microphone", "Screen recording".
std::string_view step_title(record::walk::Step step);
// "Not asked", "Asking", "Allowed", "Refused", "Blocked", "Reopen to finish", "Still off", "Wrong list".
std::string_view chip_word(record::walk::State state);

}  // namespace corvelin::app::editor

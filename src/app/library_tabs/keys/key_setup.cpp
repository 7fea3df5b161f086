/*
 * Keeps the panel's flags in step with its key jobs and derives the mode from them. start_look and
 * start_change mark a job as running; looked and changed take its answer and drop that mark.
 */
#include "app/library_tabs/keys/key_setup.h"

#include <utility>

namespace corvelin::app::library_tabs::keys {

std::string_view key_state_word(const std::optional<KeyState>& state) {
  if (!state) return "unknown";
  return *state == KeyState::Stored ? "saved" : "missing";
}

std::optional<std::string> KeySetup::shown_note(const std::optional<std::string>& refusal) const {
  return refusal ? refusal : note;
}

KeyMode KeySetup::mode(const std::optional<std::string>& refusal) const {
  if (!state) return KeyMode::Looking;
  if (*state == KeyState::Missing) return KeyMode::NoKey;
  if (replacing) return KeyMode::Replacing;
  return shown_note(refusal) ? KeyMode::Note : KeyMode::Saved;
}

bool KeySetup::start_look() {
  if (state || looking) return false;
  looking = true;
  return true;
}

void KeySetup::start_change() {
  busy = true;
  error.reset();
}

void KeySetup::replace() {
  replacing = true;
  error.reset();
}

void KeySetup::cancel() {
  replacing = false;
  error.reset();
}

void KeySetup::looked(Result<KeyState, std::string> answer, std::optional<std::string> found) {
  looking = false;
  note = std::move(found);
  if (answer) {
    state = *answer;
  } else {
    // A failed look-up counts as no key, so the panel leaves Looking and start_look won't try
    // again.
    state = KeyState::Missing;
    error = std::move(answer).error();
  }
}

bool KeySetup::changed(Result<KeyState, std::string> answer) {
  busy = false;
  // A failure keeps state, note and replacing, so a replacement stays open for another try.
  if (!answer) {
    error = std::move(answer).error();
    return false;
  }
  state = *answer;
  error.reset();
  note.reset();
  replacing = false;
  return true;
}

}  // namespace corvelin::app::library_tabs::keys

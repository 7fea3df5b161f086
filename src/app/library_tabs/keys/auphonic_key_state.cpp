/*
 * Tracks what the key panel knows and which background step is under way. A start_ method marks a
 * step as begun, and the matching looked, saved, checked or removed ends it and takes in the
 * answer; mode() and describe() derive from those fields. A failed save or removal keeps the
 * earlier key state and check result and replaces just the message.
 */
#include "app/library_tabs/keys/auphonic_key_state.h"

#include <utility>

#include <fmt/format.h>

namespace corvelin::app::library_tabs::keys {

KeyMode AuphonicKeyState::mode() const {
  if (!state) return KeyMode::Looking;
  // Replacing a saved key calls for input just as a missing one does.
  if (*state == KeyState::Missing || replacing) return KeyMode::NoKey;
  return KeyMode::Saved;
}

std::string AuphonicKeyState::describe() const {
  // Built by appends into an empty string: g++ 12 at -O2 takes an assignment over "-" for an overlapping copy.
  std::string shown;
  if (message) {
    shown.reserve(message->size() + 2);
    shown.push_back('"');
    // Spaces become underscores so the message stays one word, as in "No_key_saved."
    for (char c : *message) shown.push_back(c == ' ' ? '_' : c);
    shown.push_back('"');
  } else {
    shown.push_back('-');
  }
  return fmt::format("auphonic-key {} works {} {}", key_state_word(state), works ? (*works ? "true" : "false") : "-",
                     shown);
}

bool AuphonicKeyState::start_look() {
  // Once a state is known or a look is running, no second look starts.
  if (state || looking) return false;
  looking = true;
  return true;
}

void AuphonicKeyState::start_save() {
  busy = true;
  message.reset();
}

void AuphonicKeyState::start_check() {
  busy = true;
  message = std::string(kAskingAuphonic);
}

void AuphonicKeyState::start_remove() { busy = true; }

void AuphonicKeyState::looked(Result<KeyState, std::string> answer) {
  looking = false;
  if (answer) {
    state = *answer;
  } else {
    // A failed look counts as missing, so mode() leaves Looking; start_look won't try again after
    // it.
    state = KeyState::Missing;
    message = std::move(answer).error();
  }
}

void AuphonicKeyState::saved(Result<AuphonicSaved, std::string> answer) {
  busy = false;
  if (!answer) {
    message = std::move(answer).error();
    return;
  }
  state = answer->state;
  works = answer->check.works;
  message = std::move(answer->check.message);
  // Reached only once the key is stored, so a refused replacement leaves the panel in its NoKey
  // mode.
  replacing = false;
}

void AuphonicKeyState::checked(AuphonicCheck check) {
  busy = false;
  works = check.works;
  message = std::move(check.message);
}

void AuphonicKeyState::removed(Result<KeyState, std::string> answer) {
  busy = false;
  if (!answer) {
    message = std::move(answer).error();
    return;
  }
  state = *answer;
  works.reset();
  message.reset();
}

}  // namespace corvelin::app::library_tabs::keys

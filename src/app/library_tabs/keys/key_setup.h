#pragma once
// The state of the fal and the Pixabay key panel, which mode it shows, and how the key jobs' answers change it.
// The key itself is never held here: only whether one is saved, as the last job found.

#include <optional>
#include <string>
#include <string_view>

#include "assets/keys/stored_key.h"
#include "core/result.h"

namespace corvelin::app::library_tabs::keys {

// What a key panel shows. The Auphonic panel never shows Note or Replacing.
enum class KeyMode { Looking, NoKey, Saved, Note, Replacing };

// "saved", "missing", or "unknown" before the first answer.
std::string_view key_state_word(const std::optional<KeyState>& state);

struct KeySetup {
  std::optional<std::string> error;  // the last failure of a key job, at the foot of the panel
  std::optional<std::string> note;   // what the last look-up learned about the saved key
  bool looking = false;              // a look-up runs
  bool busy = false;                 // a save or a removal runs
  bool replacing = false;            // the person asked to type a new key over the saved one
  std::optional<KeyState> state;     // none until a look-up, save or removal answers

  friend bool operator==(const KeySetup&, const KeySetup&) = default;

  // The mode on this draw; `refusal` is a note that stands before the panel's own (the Pixabay provider's
  // refused search).
  KeyMode mode(const std::optional<std::string>& refusal = std::nullopt) const;
  // The note the Note mode shows.
  std::optional<std::string> shown_note(const std::optional<std::string>& refusal = std::nullopt) const;

  // Whether a draw should start the look-up now; marks it started.
  bool start_look();
  // A save or a removal is starting.
  void start_change();
  void replace();
  void cancel();

  void looked(Result<KeyState, std::string> state, std::optional<std::string> note);
  // A save's or a removal's answer: whether it succeeded.
  bool changed(Result<KeyState, std::string> state);
};

}  // namespace corvelin::app::library_tabs::keys

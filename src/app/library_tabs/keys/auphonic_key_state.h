#pragma once
// The Auphonic key panel's state without its input: whether a key is saved, whether the last check found it
// working, the panel's one message line, and how the look-up, save, check and removal answers change it. One
// `busy` mark covers save, check and removal. The key itself is never held here.

#include <optional>
#include <string>

#include "app/library_tabs/keys/auphonic_key_check.h"
#include "app/library_tabs/keys/key_setup.h"
#include "assets/keys/stored_key.h"
#include "core/result.h"

namespace corvelin::app::library_tabs::keys {

inline constexpr std::string_view kAskingAuphonic = "Asking Auphonic…";

struct AuphonicKeyState {
  std::optional<std::string> message;  // a job's answer, a failure, or "Asking Auphonic…"
  bool looking = false;
  bool busy = false;
  bool replacing = false;
  std::optional<KeyState> state;  // none until an answer
  std::optional<bool> works;      // none until a check answers

  friend bool operator==(const AuphonicKeyState&, const AuphonicKeyState&) = default;

  // Looking, NoKey (also while replacing a saved key) or Saved.
  KeyMode mode() const;
  // The message line is drawn in the warning colour only when the last check found the key not working.
  bool message_warns() const { return works == false; }
  // "auphonic-key saved works false \"Auphonic_refused_it\"": the state, works, and the message with its
  // spaces as underscores.
  std::string describe() const;

  bool start_look();
  void start_save();
  void start_check();
  void start_remove();
  void replace() { replacing = true; }

  void looked(Result<KeyState, std::string> answer);
  void saved(Result<AuphonicSaved, std::string> answer);
  void checked(AuphonicCheck check);
  void removed(Result<KeyState, std::string> answer);
};

}  // namespace corvelin::app::library_tabs::keys

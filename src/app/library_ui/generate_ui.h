#pragma once
// The state records of the Generated tab and of the service key panels drawn beside it: the fal key panel's
// setup and input, and the Auphonic key panel's state with its input. The key inputs are made on the first
// draw that needs them and live as long as the editor; no key text is ever kept here beyond an input's own
// text until a save takes it.

#include <optional>
#include <string>
#include <vector>

#include "app/library_tabs/generate/generate_state.h"
#include "app/library_tabs/keys/auphonic_key_state.h"
#include "app/library_tabs/keys/key_setup.h"
#include "ui/core/entity.h"
#include "ui/core/subscription.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app::library_view {

// A key panel's masked input and the subscriptions to its events.
struct KeyInput {
  ui::Entity<ui::TextInput> input;
  std::vector<ui::Subscription> subscriptions;

  // Whether the input holds the keyboard.
  bool focused() const;
};

// Whether the input exists and holds the keyboard.
bool typing_in(const std::optional<KeyInput>& field);

struct AuphonicKeyUi : library_tabs::keys::AuphonicKeyState {
  std::optional<KeyInput> input;

  bool typing() const { return typing_in(input); }
};

struct GenerateUi {
  library_tabs::generate::GenerateState state;
  library_tabs::keys::KeySetup key_setup;  // the fal key panel
  std::optional<std::string> placing;      // the take whose placement runs, by asset id
  AuphonicKeyUi auphonic;
  std::optional<KeyInput> key_field;  // the fal key input
  std::optional<KeyInput> prompt;     // the prompt input, made on the first draw and kept with its text
};

}  // namespace corvelin::app::library_view

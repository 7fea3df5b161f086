#pragma once
// Where the application asked the helper's window to go: its frame in screen points, the origin at the top left
// of the primary screen and y growing downwards, and how the window is placed there.

#include "core/prompter/prompter_look.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::prompter {

struct Placement {
  Frame frame;
  PlaceMode mode = PlaceMode::floating;

  friend bool operator==(const Placement&, const Placement&) = default;
};

}  // namespace corvelin::prompter

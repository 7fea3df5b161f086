#pragma once
// An edit held back until the person allows voice files to be uploaded to the outside clean-up: what the
// voice card asks with, and what is applied when they agree.

#include <string>
#include <vector>

#include "core/commands/edit_command.h"

namespace corvelin::app::inspector::sound {

struct AuphonicAsk {
  std::string label;
  std::vector<EditCommand> commands;
  std::vector<std::string> lines;  // the consent text the card shows

  friend bool operator==(const AuphonicAsk&, const AuphonicAsk&) = default;
};

}  // namespace corvelin::app::inspector::sound

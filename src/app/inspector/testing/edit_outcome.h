#pragma once
// For tests only: an inspector edit as one line, "label: command; command" with each command as its JSON,
// or "! refusal".

#include <string>

#include "app/timeline/edits.h"
#include "core/commands/edit_command.h"
#include "core/json/writer.h"
#include "core/result.h"

namespace corvelin::app::inspector::testing_support {

inline std::string outcome(const Result<timeline::Edit, std::string>& edit) {
  if (!edit) return "! " + edit.error();
  std::string out = edit->label + ":";
  for (const EditCommand& command : edit->commands)
    out += " " + to_compact(JsonCodec<EditCommand>::write(command)) + ";";
  return out;
}

}  // namespace corvelin::app::inspector::testing_support

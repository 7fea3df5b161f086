#pragma once
// What an inspector change comes to: nothing to do, or an edit to apply as one undo step. The action
// variants (captions, reveal, consent questions and the rest) come with the inspector.

#include <variant>

#include "app/timeline/edits.h"

namespace corvelin::app::inspector {

struct Change {
  struct Unchanged {
    friend bool operator==(const Unchanged&, const Unchanged&) = default;
  };
  struct Apply {
    timeline::Edit edit;
    friend bool operator==(const Apply&, const Apply&) = default;
  };
  std::variant<Unchanged, Apply> value;

  friend bool operator==(const Change&, const Change&) = default;
};

}  // namespace corvelin::app::inspector

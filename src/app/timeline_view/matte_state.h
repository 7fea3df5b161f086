#pragma once
// The matte state of a camera take as the timeline's badges show it. The project library fills the map of
// them once its matte states exist; until then the map is empty and no badge is drawn.

#include <cstdint>
#include <string>
#include <variant>

#include "app/drawing/drawing.h"

namespace corvelin::app::timeline_view {

struct MatteState {
  struct Waiting {};
  struct InProgress {
    std::uint32_t percent = 0;
  };
  struct Made {};
  struct BuiltIn {};
  struct NeedsModel {};
  struct Failed {
    std::string reason;
  };
  std::variant<Waiting, InProgress, Made, BuiltIn, NeedsModel, Failed> value;

  // "Matte waiting", "Matte {} %", "Matte", "Matte · built-in", "Needs matte model", "Matte failed".
  std::string badge() const;
  drawing::Colour colour() const;
};

}  // namespace corvelin::app::timeline_view

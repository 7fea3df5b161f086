#include "app/timeline_view/matte_state.h"

#include <fmt/format.h>

namespace corvelin::app::timeline_view {

std::string MatteState::badge() const {
  switch (value.index()) {
    case 0: return "Matte waiting";
    case 1: return fmt::format("Matte {} %", std::get<InProgress>(value).percent);
    case 2: return "Matte";
    case 3: return "Matte \u00b7 built-in";
    case 4: return "Needs matte model";
    default: return "Matte failed";
  }
}

drawing::Colour MatteState::colour() const {
  switch (value.index()) {
    case 1: return drawing::hex(0xF0562A);
    case 4: return drawing::hex(0xE8B04A);
    case 5: return drawing::hex(0xFF6B5B);
    default: return drawing::hex(0xFFFFFF, 0.85f);
  }
}

}  // namespace corvelin::app::timeline_view

/*
 * Maps a matte state to one colour: orange while making, amber when a model is needed, red on
 * failure, nearly opaque white for the rest.
 */
#include "app/timeline_view/matte_state.h"

namespace corvelin::app::timeline_view {

drawing::Colour matte_colour(const MatteState& state) {
  if (std::holds_alternative<MatteState::Making>(state.value)) return drawing::hex(0xF0562A);
  if (std::holds_alternative<MatteState::NeedsModel>(state.value)) return drawing::hex(0xE8B04A);
  if (std::holds_alternative<MatteState::Failed>(state.value)) return drawing::hex(0xFF6B5B);
  return drawing::hex(0xFFFFFF, 0.85f);
}

}  // namespace corvelin::app::timeline_view

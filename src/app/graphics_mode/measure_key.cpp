/*
 * Builds a string that changes whenever something that could move a graphic's fields changes, so
 * boxes measured under an old key are not reused. Clips that can't be typed into on the canvas get
 * no key.
 */
#include "app/graphics_mode/measure_key.h"

#include <fmt/format.h>

#include "api/ops/graphics/graphic_updates.h"
#include "core/composition/composition_variables.h"
#include "core/json/writer.h"
#include "core/kit/graphics_tokens.h"
#include "core/model/project.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::graphics_mode {

std::optional<std::string> measure_key(const Project& project, std::string_view clip) {
  const auto placed = graphics::placed_template(project, std::string(clip));
  if (!placed) return std::nullopt;
  const Clip& c = *placed->first;
  // Section cards also come from a template, so the lookup above does not rule them out.
  if (section_card::props(c)) return std::nullopt;
  const auto& graphic = std::get<GraphicContent>(c.content.value);
  const auto source = composition::VisualSource::of(graphic);
  if (!source) return std::nullopt;
  // The variables come from the graphic's current values, so editing one field is enough to change
  // the key.
  return fmt::format("{}|{}|{}", source->composition, to_compact(composition::variables_json(graphic)),
                     kit_state_key(project.metadata).value_or("no-kit"));
}

}  // namespace corvelin::app::graphics_mode

/*
 * Builds the inspector cards of a clip whose graphic is an HTML visual, and gives an empty list
 * for any other clip, which follow_video uses to tell visuals from other graphics. visual_card
 * reads the visual's source from the graphic, lets variable_row choose a row type for each
 * declared variable, and adds the composition, the renderer's state and a save action.
 * renderer_note reduces that state to one sentence.
 */
#include "app/inspector/read/visual_card.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "app/graphics_renderer/renderer_addon.h"
#include "app/graphics_renderer/renderer_status.h"
#include "app/inspector/read/clip_title.h"
#include "app/inspector/read/rows.h"
#include "core/composition/composition_variables.h"
#include "core/model/clip.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/web_view_graphic.h"

namespace corvelin::app::inspector::read {
namespace {

using composition::VariableDecl;
using composition::VariableKind;
using composition::VisualSource;

// Field::visual gets the variable's index as a std::uint8_t. The cap of 255 keeps the indexes at 0
// to 254; without it the cast would wrap and variable 256 would share a field with variable 0.
constexpr std::size_t kMostVariables = std::numeric_limits<std::uint8_t>::max();
// Fewer options than this fit a segmented control; more become chips.
constexpr std::size_t kChipsFrom = 5;

Row variable_row(const VariableDecl& variable, const ParamValue& value, const GraphicContent& graphic,
                 const Field& field) {
  switch (variable.kind) {
    case VariableKind::string:
    case VariableKind::number:
    case VariableKind::image: return Row{Row::Text{variable.label, param_text(value), field, false}};
    case VariableKind::color: return colour_text_row(variable.label, field, param_text(value));
    case VariableKind::boolean: {
      // A stored value that isn't a boolean shows as off.
      const bool* on = value.as_bool();
      return Row{Row::Toggle{variable.label, field, false, static_cast<std::uint8_t>(on && *on ? 1 : 0)}};
    }
    case VariableKind::enumeration: {
      std::vector<Choice> choices;
      choices.reserve(variable.options.size());
      for (const std::string& option : variable.options) choices.push_back(Choice::create(option, option));
      // Four options give a segmented control, five give chips.
      if (variable.options.size() >= kChipsFrom) return Row{Row::Chips{std::move(choices), param_text(value), field}};
      return Row{Row::Segmented{std::move(choices), variable.label, param_text(value), field, false}};
    }
    case VariableKind::font: {
      // Looks at the graphic's own prop and not at `value`, which has already fallen back to the
      // default. An unset font thus stays apart from one that was chosen.
      const auto own = graphic.props.find(variable.id);
      return Row{Row::Font{variable.label, fmt::format("{} (the composition's)", param_text(variable.default_value)),
                           own == graphic.props.end() ? std::string() : param_text(own->second), field}};
    }
  }
  return Row{Row::Text{variable.label, param_text(value), field, false}};
}

}  // namespace

std::string renderer_note(const std::optional<std::string>& built_in, const hyperframes_graphic::CliStatus& cli,
                          const std::optional<std::string>& failure) {
  // A failure is reported only if something can render at all. Otherwise it would hide the more
  // useful message that the renderer isn't downloaded yet.
  if (failure && (built_in || cli.available())) return fmt::format("Its last render failed: {}", *failure);
  if (built_in) return *built_in;
  if (!cli.available()) return "The graphics renderer draws this visual, and it isn't downloaded yet.";
  return cli.summary();
}

std::vector<Card> visual_card(const Clip& clip) {
  const GraphicContent* graphic = clip.content.as_graphic();
  if (!graphic) return {};
  const std::optional<VisualSource> source = VisualSource::of(*graphic);
  if (!source) return {};

  const std::size_t shown = std::min(source->variables.size(), kMostVariables);
  std::vector<Row> rows;
  // Five more at most: the note for no variables, the composition, the renderer note, the cache's
  // note and the save action.
  rows.reserve(shown + 5);
  for (std::size_t i = 0; i < shown; ++i) {
    const VariableDecl& variable = source->variables[i];
    // A variable without a value in the graphic shows the default it was declared with.
    const ParamValue value = source->value(*graphic, variable.id).value_or(variable.default_value);
    rows.push_back(variable_row(variable, value, *graphic, Field::visual(static_cast<std::uint8_t>(i))));
  }
  if (source->variables.empty())
    rows.push_back(
        Row{Row::Note{"This composition declares no variables (data-composition-variables on its <html>)."}});
  rows.push_back(Row::fact("Composition", source->composition));

  // Stays empty unless the graphic asks for webkit and that renderer is available; renderer_note
  // then speaks of the downloaded one.
  std::optional<std::string> built_in;
  if (VisualSource::renderer(*graphic) == composition::RendererChoice::webkit && graphics_cache::available())
    built_in = graphics_cache::summary();
  rows.push_back(Row{Row::Note{renderer_note(built_in, hyperframes_graphic::cli(), graphics_cache::failure(clip.id))}});
  if (std::optional<std::string> note = graphics_cache::note(clip.id)) rows.push_back(Row{Row::Note{std::move(*note)}});
  rows.push_back(Row{Row::Action{"Save as Template…", std::nullopt, Field::SaveTemplate}});

  std::vector<Card> cards;
  cards.push_back(plain_card("HyperFrames", std::move(rows)));
  if (renderer_addon::needed_for(*graphic)) cards.push_back(plain_card("", {Row{Row::Render{2}}}));
  return cards;
}

}  // namespace corvelin::app::inspector::read

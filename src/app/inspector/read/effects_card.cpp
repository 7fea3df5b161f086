/*
 * Builds the card that lists one clip's picture or sound effects. The public function picks the
 * effect list and, for each effect, adds a toggle, the sliders of its definition and a remove
 * button. Rows address an effect and a parameter by position, as bytes, so the order of both lists
 * and the counting here must agree with the code that applies the edits.
 */
#include "app/inspector/read/effects_card.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/inspector/read/rows.h"
#include "core/model/clip.h"
#include "core/params/effect_registry.h"

namespace corvelin::app::inspector::read {
namespace {

// Used as a count, not as the highest index: 255 entries take the indexes 0 to 254.
constexpr std::size_t kMostIndexed = std::numeric_limits<std::uint8_t>::max();
constexpr double kDefaultStep = 0.01;

// Picks enough decimals to show one step: 5 gives none, 0.5 gives one, 0.01 gives two.
Format step_format(double step) {
  if (step >= 1) return Format{Format::Number{0}};
  if (step >= 0.1) return Format{Format::Number{1}};
  return Format{Format::Number{2}};
}

// The slider of each ranged parameter whose value is a number. A ranged parameter of another kind still takes
// its place in the numbering, which the edits count by.
void add_parameter_rows(std::vector<Row>& rows, const Effect& effect, const EffectDefinition& definition, bool audio,
                        std::uint8_t index) {
  std::size_t ranged = 0;
  for (const ParamDefinition& param : definition.params) {
    if (!param.min || !param.max) continue;
    // Stops before the cast below could wrap round and give two parameters the same index.
    if (ranged == kMostIndexed) break;
    const auto p = static_cast<std::uint8_t>(ranged++);
    const auto own = effect.params.find(param.key);
    // The effect's own value wins over the definition's default. The index is already taken by
    // now, so skipping a value that is not a number leaves a gap in the numbering.
    const double* number = (own == effect.params.end() ? param.default_value : own->second).as_number();
    if (!number) continue;
    const std::string label = param.unit ? fmt::format("{} ({})", param.name, *param.unit) : param.name;
    Row row = slider(label, Field::effect_amount(audio, index, p), *number, *param.min, *param.max,
                     param.step.value_or(kDefaultStep), Format{});
    // The digits follow the step the slider keeps (a step that is not positive becomes the default).
    Slider& s = std::get<Row::Slider>(row.value).slider;
    // Reads the step back from the built slider, not from the definition: a step of 0 has become
    // 0.01 there, so a value of 3 reads "3.00".
    s.format = step_format(s.step);
    rows.push_back(std::move(row));
  }
}

}  // namespace

std::optional<Card> effects_card(const std::vector<Found>& found, std::size_t count, bool audio) {
  return effects_card(found, count, audio, EffectRegistry::standard());
}

std::optional<Card> effects_card(const std::vector<Found>& found, std::size_t count, bool audio,
                                 const EffectRegistry& registry) {
  // Both numbers matter: with two clips selected and one of them found, the card must not pass as
  // that of a single clip.
  if (count != 1 || found.size() != 1) return std::nullopt;
  const Clip& clip = *found.front().clip;
  const std::vector<Effect>* effects = nullptr;
  if (audio && clip.audio) effects = &clip.audio->effects;
  if (!audio && clip.video) effects = &clip.video->effects;
  if (!effects || effects->empty()) return std::nullopt;

  std::vector<Row> rows;
  const std::size_t shown = std::min(effects->size(), kMostIndexed);
  for (std::size_t i = 0; i < shown; ++i) {
    const Effect& effect = (*effects)[i];
    const auto e = static_cast<std::uint8_t>(i);
    const EffectDefinition* definition = registry.definition(effect.type);
    // An effect type the registry does not know goes by its type id and gets no sliders, but can
    // still be switched and removed.
    const std::string& name = definition ? definition->name : effect.type;
    rows.push_back(
        Row{Row::Toggle{name, Field::effect_on(audio, e), false, static_cast<std::uint8_t>(effect.enabled)}});
    if (definition) add_parameter_rows(rows, effect, *definition, audio, e);
    rows.push_back(Row{Row::Action{fmt::format("Remove {}", name), std::nullopt, Field::effect_remove(audio, e)}});
  }
  return plain_card("Effects", std::move(rows));
}

}  // namespace corvelin::app::inspector::read

/*
 * Converts between a look, which is a list of effects, and a grade, which holds plain values by
 * section. from_look reads a look into a grade, applied writes a grade into a copy of a look, and
 * commands makes an update for each media item whose look that changes. Reading and writing both
 * rely on adjust_places to agree on which colorAdjust effects are the grade's. Zeros are mostly
 * left out when written and read back as zero, and effects of kinds the grade doesn't know keep
 * their order. A section that is switched off becomes a disabled effect, so that state lasts only
 * while the section has an effect.
 */
#include "format/sv/sv_look_grade.h"

#include <algorithm>
#include <utility>

#include "core/commands/edit_command.h"
#include "core/ids/ids.h"
#include "core/json/containers.h"
#include "core/json/json_value.h"
#include "core/model/project.h"
#include "core/params/colour_wheels.h"
#include "core/params/effect_registry.h"

namespace corvelin::format {
namespace {

using Params = std::map<std::string, ParamValue>;

// Light and Colour are both stored in colorAdjust effects, so these two lists decide which section
// a parameter belongs to. A colorAdjust key in neither list is treated as another tool's and kept.
constexpr std::string_view kLightKeys[] = {"exposure", "contrast", "highlights", "shadows", "blackLevel"};
constexpr std::string_view kColourKeys[] = {"temperature", "tint", "saturation", "vibrance"};
// The order is fixed: from_look and applied use the indexes 0, 1 and 2 for hue, saturation and
// luminance.
constexpr std::string_view kBandProperties[] = {"Hue", "Saturation", "Luminance"};
// The mixer and kHslRanges are read with the same band index, so they need the same length.
static_assert(std::tuple_size_v<decltype(SVLookGrade::mixer)> == kHslRanges.size());
// Where a new effect goes: after the last effect of a kind earlier in this order.
constexpr std::string_view kKindOrder[] = {"lut", "colorAdjust", "colorWheels", "hsl", "vignette"};

// Exact, without a tolerance: 0.0001 is still a value to be written, while -0.0 counts as zero.
bool is_zero(double value) { return value == 0.0; }

// A kind that isn't in the list gets the list's length, 5, and so ranks behind all the known ones.
std::size_t kind_rank(std::string_view type) {
  return static_cast<std::size_t>(std::find(std::begin(kKindOrder), std::end(kKindOrder), type) -
                                  std::begin(kKindOrder));
}

std::optional<std::size_t> first_of(const std::vector<Effect>& effects, std::string_view type, std::size_t from = 0) {
  for (std::size_t i = from; i < effects.size(); ++i)
    if (effects[i].type == type) return i;
  return std::nullopt;
}

// The parameter's value when the effect sets it to a number.
const double* number_at(const Effect& effect, std::string_view key) {
  // The pointer leads into the effect's own parameters, so it has to be read before the effect is
  // changed or moved.
  const auto found = effect.params.find(std::string(key));
  return found == effect.params.end() ? nullptr : found->second.as_number();
}

// A missing parameter reads as 0, which matches the writing side, where zeros are left out.
double number_or_zero(const Effect& effect, std::string_view key) {
  const double* number = number_at(effect, key);
  return number ? *number : 0;
}

// Asks whether a key is present, whatever its value: an exposure of 0 still counts as held.
bool holds_any(const Effect& effect, std::span<const std::string_view> keys) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](std::string_view k) { return effect.params.contains(std::string(k)); });
}

// Built on the first call and shared from then on. place() erases these keys before it writes,
// which is how a wheel set back to zero loses its old values.
const std::vector<std::string>& wheel_param_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (const Wheel wheel : kAllWheels)
      for (std::string& key : wheel_keys(wheel)) out.push_back(std::move(key));
    return out;
  }();
  return keys;
}

const std::vector<std::string>& mixer_param_keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> out;
    for (std::size_t band = 0; band < kHslRanges.size(); ++band)
      for (std::size_t property = 0; property < std::size(kBandProperties); ++property)
        out.push_back(SVLookGrade::mixer_key(band, property));
    return out;
  }();
  return keys;
}

const std::vector<std::string>& vignette_keys() {
  static const std::vector<std::string> keys = {"amount", "size", "feather"};
  return keys;
}

// The grade's nonzero values of these Light or Colour keys, as numbers.
Params adjustment_values(const SVLookGrade& grade, std::span<const std::string_view> keys) {
  Params values;
  for (const std::string_view key : keys)
    if (const double v = grade.adjustment(key); !is_zero(v)) values[std::string(key)] = ParamValue::number(v);
  return values;
}

// Also true for an empty map, which is how an effect with nothing left in it comes to be removed.
// A parameter that isn't a number makes it false, so an effect that still carries some text is
// kept.
bool all_zero_numbers(const Params& params) {
  return std::all_of(params.begin(), params.end(), [](const auto& p) {
    const double* number = p.second.as_number();
    return number != nullptr && is_zero(*number);
  });
}

// After the last effect whose kind comes before `type`'s, searching from the end; else at the front.
std::size_t insertion_index(const std::vector<Effect>& effects, std::string_view type) {
  // With "lut" and "vignette" in the list, a new "hsl" has rank 3: the vignette's 4 isn't lower,
  // the lut's 0 is, so the index is 1, between them. Unknown kinds rank 5 and are passed over, so
  // a list of only those gives 0, the front.
  const std::size_t rank = kind_rank(type);
  for (std::size_t i = effects.size(); i-- > 0;)
    if (kind_rank(effects[i].type) < rank) return i + 1;
  return 0;
}

// Gets a new id. Effects that already exist are changed in place instead and keep theirs.
Effect new_effect(std::string type, Params params, bool enabled) {
  return Effect{.id = ids::make("fx"), .type = std::move(type), .enabled = enabled, .params = std::move(params)};
}

bool off(const std::set<SVGradeSection>& sections_off, SVGradeSection section) {
  return sections_off.contains(section);
}

}  // namespace

namespace sv_look_grade {

// Finds the one or two colorAdjust effects the grade uses, or nothing when there are none.
// `colour` is meant to be read only when `split` is true: with a single effect it's look.size(),
// which is past the end, and with an unsplit second effect it points at one that the grade leaves
// alone.
std::optional<SVAdjustPlaces> adjust_places(const std::vector<Effect>& look) {
  const std::optional<std::size_t> light = first_of(look, "colorAdjust");
  if (!light) return std::nullopt;
  const std::optional<std::size_t> colour = first_of(look, "colorAdjust", *light + 1);
  if (!colour) return SVAdjustPlaces{*light, false, look.size()};
  const Effect& a = look[*light];
  const Effect& b = look[*colour];
  // Two effects are a Light and Colour pair only if one is on and the other off, the first holds
  // no Colour key and the second no Light key. This is the form apply_adjust writes; two enabled
  // effects in a row are never taken for a pair.
  const bool split = a.enabled != b.enabled && !holds_any(a, kColourKeys) && !holds_any(b, kLightKeys);
  return SVAdjustPlaces{*light, split, *colour};
}

void apply_lut(const SVLookGrade& grade, std::vector<Effect>& effects) {
  if (!grade.take.lut) {
    // Without a LUT in the grade every lut effect goes, not only the first.
    std::erase_if(effects, [](const Effect& e) { return e.type == "lut"; });
    return;
  }
  const bool enabled = !off(grade.sections_off, SVGradeSection::look);
  Params params{{"path", ParamValue::string(*grade.take.lut)}, {"intensity", ParamValue::number(grade.take.intensity)}};
  // An existing effect keeps its id, its place and any further parameters; only path, intensity
  // and the enabled flag are overwritten.
  if (const std::optional<std::size_t> at = first_of(effects, "lut")) {
    Effect& lut = effects[*at];
    for (auto& [key, value] : params) lut.params[key] = std::move(value);
    lut.enabled = enabled;
  } else {
    // "lut" is the first kind in the order, so a new one goes straight to the front.
    effects.insert(effects.begin(), new_effect("lut", std::move(params), enabled));
  }
}

void apply_adjust(const SVLookGrade& grade, std::vector<Effect>& effects) {
  const std::optional<SVAdjustPlaces> places = adjust_places(effects);
  const bool split = places && places->split;

  // Parameters of other tools that share the effect ride along with the Light values.
  Params foreign;
  if (places) foreign = effects[places->light].params;
  // If both effects of a pair have the same foreign key, the Colour effect's value wins.
  if (split)
    for (const auto& [key, value] : effects[places->colour].params) foreign[key] = value;
  // The grade's own keys have to go before the new values come in. insert() below doesn't
  // overwrite, so an old value would win over the new one, and a value set back to zero would
  // never disappear.
  for (const std::string_view key : kLightKeys) foreign.erase(std::string(key));
  for (const std::string_view key : kColourKeys) foreign.erase(std::string(key));

  const Params light_values = adjustment_values(grade, kLightKeys);
  const Params colour_values = adjustment_values(grade, kColourKeys);
  const bool light_on = !off(grade.sections_off, SVGradeSection::light);
  const bool colour_on = !off(grade.sections_off, SVGradeSection::colour);
  const bool split_needed = light_on != colour_on && !light_values.empty() && !colour_values.empty();

  Params combined = std::move(foreign);
  combined.insert(light_values.begin(), light_values.end());
  if (!split_needed) combined.insert(colour_values.begin(), colour_values.end());
  // Can't be true when a split is needed, as `combined` then holds at least one nonzero Light
  // value.
  const bool neutral = all_zero_numbers(combined);
  // Without Light values the effect follows Colour's switch. With values in both sections and no
  // split, the two switches are equal, so Light's speaks for both.
  const bool enabled = light_values.empty() ? colour_on : light_on;

  std::optional<Effect> set_aside;
  // The Colour effect stands behind the Light one, so taking it out first leaves places->light
  // valid. It's kept aside so that its id can be used again if the pair is still needed; otherwise
  // it's dropped, its values now being in the shared effect.
  if (split) {
    set_aside = std::move(effects[places->colour]);
    effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(places->colour));
  }
  std::optional<std::size_t> light_at;
  if (places) {
    // Nothing but zeros is left, so the effect is removed, and its disabled state goes with it.
    if (neutral) {
      effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(places->light));
    } else {
      effects[places->light].params = std::move(combined);
      effects[places->light].enabled = enabled;
      light_at = places->light;
    }
  } else if (!neutral) {
    light_at = insertion_index(effects, "colorAdjust");
    effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(*light_at),
                   new_effect("colorAdjust", std::move(combined), enabled));
  }
  // A split always has Light values, so the light effect is there to follow.
  if (split_needed && light_at) {
    Effect colour = set_aside ? std::move(*set_aside) : new_effect("colorAdjust", {}, colour_on);
    // Colour values only: the foreign parameters of both effects have already gone to the Light
    // effect.
    colour.params = colour_values;
    colour.enabled = colour_on;
    // Directly behind the Light effect, even if the old Colour effect stood further back.
    effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(*light_at + 1), std::move(colour));
  }
}

// Writes one section into the first effect of its kind. The keys in `owned` are replaced by
// `values` and all other parameters stay. An effect left with only zeros is removed, and a new one
// is made only when there is something nonzero or not a number to hold.
void place(const std::set<SVGradeSection>& sections_off, std::vector<Effect>& effects, std::string_view type,
           std::span<const std::string> owned, const Params& values, SVGradeSection section) {
  const bool enabled = !off(sections_off, section);
  const std::optional<std::size_t> existing = first_of(effects, type);
  Params params;
  if (existing) params = effects[*existing].params;
  // Cleared before writing, because callers leave zeros out of `values`: a key that is missing
  // there means its old value has to go.
  for (const std::string& key : owned) params.erase(key);
  for (const auto& [key, value] : values) params[key] = value;

  if (all_zero_numbers(params)) {
    if (existing) effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(*existing));
  } else if (existing) {
    effects[*existing].params = std::move(params);
    effects[*existing].enabled = enabled;
  } else {
    const std::size_t at = insertion_index(effects, type);
    effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(at), new_effect(std::string(type), params, enabled));
  }
}

}  // namespace sv_look_grade

SVLookGrade SVLookGrade::from_look(const std::vector<Effect>& look) {
  SVLookGrade grade;
  // Passes over lut effects whose path is missing, empty or not a text, so a grade read here never
  // has an empty LUT path.
  const auto lut = std::find_if(look.begin(), look.end(), [](const Effect& e) {
    if (e.type != "lut") return false;
    const auto path = e.params.find("path");
    const std::string* text = path == e.params.end() ? nullptr : path->second.as_string();
    return text != nullptr && !text->empty();
  });
  if (lut != look.end()) {
    // The search has already checked that the path is there and is text, so at() doesn't throw and
    // the pointer isn't null.
    grade.take.lut = *lut->params.at("path").as_string();
    const double* intensity = number_at(*lut, "intensity");
    // A missing intensity means full strength, 1.0, unlike the adjustments below, where missing
    // means 0.
    grade.take.intensity = intensity ? *intensity : 1.0;
    if (!lut->enabled) grade.sections_off.insert(SVGradeSection::look);
  }

  if (const std::optional<SVAdjustPlaces> places = sv_look_grade::adjust_places(look)) {
    const Effect& light = look[places->light];
    // Without a pair both sections are read from the same effect.
    const Effect& colour = places->split ? look[places->colour] : light;
    for (const std::string_view key : kLightKeys) grade.set_adjustment(key, number_or_zero(light, key));
    for (const std::string_view key : kColourKeys) grade.set_adjustment(key, number_or_zero(colour, key));
    // A disabled effect switches off only the sections whose keys it holds: with nothing but an
    // exposure, Light is off and Colour stays on.
    if (!light.enabled && holds_any(light, kLightKeys)) grade.sections_off.insert(SVGradeSection::light);
    if (!colour.enabled && holds_any(colour, kColourKeys)) grade.sections_off.insert(SVGradeSection::colour);
  }

  if (const std::optional<std::size_t> at = first_of(look, "colorWheels")) {
    const Effect& wheels = look[*at];
    for (std::size_t i = 0; i < kAllWheels.size(); ++i) {
      grade.wheels[i] = SVGradeWheel{number_or_zero(wheels, wheel_hue_key(kAllWheels[i])),
                                     number_or_zero(wheels, wheel_amount_key(kAllWheels[i])),
                                     number_or_zero(wheels, wheel_brightness_key(kAllWheels[i]))};
    }
    if (!wheels.enabled) grade.sections_off.insert(SVGradeSection::wheels);
  }

  if (const std::optional<std::size_t> at = first_of(look, "hsl")) {
    const Effect& hsl = look[*at];
    for (std::size_t band = 0; band < grade.mixer.size(); ++band) {
      grade.mixer[band] = SVGradeBand{number_or_zero(hsl, mixer_key(band, 0)), number_or_zero(hsl, mixer_key(band, 1)),
                                      number_or_zero(hsl, mixer_key(band, 2))};
    }
    if (!hsl.enabled) grade.sections_off.insert(SVGradeSection::mixer);
  }

  if (const std::optional<std::size_t> at = first_of(look, "vignette")) {
    const Effect& vignette = look[*at];
    // A missing vignette parameter stands for the registry's default and not for zero, since
    // applied() leaves out a size or feather that equals its default.
    const auto value = [&](std::string_view key) {
      const double* number = number_at(vignette, key);
      return number ? *number : vignette_default(key);
    };
    grade.vignette = SVVignette{value("amount"), value("size"), value("feather")};
    if (!vignette.enabled) grade.sections_off.insert(SVGradeSection::vignette);
  }
  return grade;
}

// Changes a copy and leaves `look` as it is. A neutral grade also removes what an earlier grade
// wrote, except where an effect still carries another tool's parameters.
std::vector<Effect> SVLookGrade::applied(const std::vector<Effect>& look) const {
  std::vector<Effect> effects = look;
  sv_look_grade::apply_lut(*this, effects);
  sv_look_grade::apply_adjust(*this, effects);

  Params wheel_values;
  for (std::size_t i = 0; i < kAllWheels.size(); ++i) {
    const SVGradeWheel& wheel = wheels[i];
    // A hue means nothing without an amount.
    if (!is_zero(wheel.amount)) {
      // A wheel with hue 120 and amount 0 writes neither key, so its hue reads back as 0.
      // Brightness is independent of both and is written on its own.
      wheel_values[wheel_amount_key(kAllWheels[i])] = ParamValue::number(wheel.amount);
      if (!is_zero(wheel.hue)) wheel_values[wheel_hue_key(kAllWheels[i])] = ParamValue::number(wheel.hue);
    }
    if (!is_zero(wheel.brightness))
      wheel_values[wheel_brightness_key(kAllWheels[i])] = ParamValue::number(wheel.brightness);
  }
  sv_look_grade::place(sections_off, effects, "colorWheels", wheel_param_keys(), wheel_values, SVGradeSection::wheels);

  Params mixer_values;
  for (std::size_t band = 0; band < mixer.size(); ++band) {
    const double values[] = {mixer[band].hue, mixer[band].saturation, mixer[band].luminance};
    for (std::size_t property = 0; property < std::size(values); ++property)
      if (!is_zero(values[property])) mixer_values[mixer_key(band, property)] = ParamValue::number(values[property]);
  }
  sv_look_grade::place(sections_off, effects, "hsl", mixer_param_keys(), mixer_values, SVGradeSection::mixer);

  Params vignette_values;
  if (vignette) {
    const double size = vignette_default("size");
    const double feather = vignette_default("feather");
    // Amount 0 with the default size and feather writes nothing, so place() removes the effect.
    // Once anything differs, the amount is written even if it's 0, and size and feather only where
    // they aren't the default.
    if (!(is_zero(vignette->amount) && vignette->size == size && vignette->feather == feather)) {
      vignette_values["amount"] = ParamValue::number(vignette->amount);
      if (vignette->size != size) vignette_values["size"] = ParamValue::number(vignette->size);
      if (vignette->feather != feather) vignette_values["feather"] = ParamValue::number(vignette->feather);
    }
  }
  sv_look_grade::place(sections_off, effects, "vignette", vignette_keys(), vignette_values, SVGradeSection::vignette);
  return effects;
}

// Only reads the project, so each command is worked out from the look as it stands now, and an id
// listed twice can give the same change twice. Ids the project doesn't have are skipped.
std::vector<EditCommand> SVLookGrade::commands(const std::vector<std::string>& media_ids,
                                               const Project& project) const {
  std::vector<EditCommand> commands;
  for (const std::string& id : media_ids) {
    const MediaItem* item = project.media_item(id);
    if (item == nullptr) continue;
    std::vector<Effect> look = applied(item->look);
    // An unchanged look gives no command, so applying a grade that is already in place makes no
    // empty edit.
    if (look == item->look) continue;
    JSONObject patch;
    // The patch holds the whole new look and not just the effects that differ.
    patch.set("look", JSONValue::from(look));
    commands.push_back(EditCommand{UpdateMediaArgs{id, JSONValue(std::move(patch))}});
  }
  return commands;
}

// Looks at values only: a section that is switched off but has values still counts as changed. For
// the LUT only its presence matters, not the intensity.
bool SVLookGrade::changed(SVGradeSection section) const {
  const auto any_adjustment = [&](std::span<const std::string_view> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return !is_zero(adjustment(k)); });
  };
  switch (section) {
    case SVGradeSection::look: return take.lut.has_value();
    case SVGradeSection::light: return any_adjustment(kLightKeys);
    case SVGradeSection::colour: return any_adjustment(kColourKeys);
    case SVGradeSection::wheels:
      return std::any_of(wheels.begin(), wheels.end(), [](const SVGradeWheel& w) {
        return !is_zero(w.hue) || !is_zero(w.amount) || !is_zero(w.brightness);
      });
    case SVGradeSection::mixer:
      return std::any_of(mixer.begin(), mixer.end(), [](const SVGradeBand& b) {
        return !is_zero(b.hue) || !is_zero(b.saturation) || !is_zero(b.luminance);
      });
    case SVGradeSection::vignette: return vignette.has_value();
  }
  return false;
}

// Goes through the sections in the EnumWords table, so a new section is checked here only once it
// has an entry there.
bool SVLookGrade::is_neutral() const {
  for (const auto& [section, word] : EnumWords<SVGradeSection>::words)
    if (changed(section)) return false;
  return true;
}

// Also switches the section back on, so values set later take effect at once.
void SVLookGrade::reset(SVGradeSection section) {
  sections_off.erase(section);
  switch (section) {
    case SVGradeSection::look:
      take.lut.reset();
      take.intensity = 1.0;
      break;
    case SVGradeSection::light:
      for (const std::string_view key : kLightKeys) set_adjustment(key, 0);
      break;
    case SVGradeSection::colour:
      for (const std::string_view key : kColourKeys) set_adjustment(key, 0);
      break;
    case SVGradeSection::wheels: wheels = {}; break;
    case SVGradeSection::mixer: mixer = {}; break;
    case SVGradeSection::vignette: vignette.reset(); break;
  }
}

// Vibrance and black level have fields of their own, and the other keys are kept in `take`.
// set_adjustment has to make the same choice, or a value would be written to one place and read
// from another.
double SVLookGrade::adjustment(std::string_view key) const {
  if (key == "vibrance") return vibrance;
  if (key == "blackLevel") return black_level;
  return take.colour(key);
}

void SVLookGrade::set_adjustment(std::string_view key, double value) {
  if (key == "vibrance") {
    vibrance = value;
  } else if (key == "blackLevel") {
    black_level = value;
  } else {
    take.set_colour(key, value);
  }
}

// Asks the effect registry, so reading and writing agree with its definition of the vignette.
// Gives 0 if the effect, the parameter or a numeric default is missing.
double SVLookGrade::vignette_default(std::string_view key) {
  const EffectDefinition* definition = EffectRegistry::standard().definition("vignette");
  const ParamDefinition* param = definition ? definition->param(key) : nullptr;
  const double* number = param ? param->default_value.as_number() : nullptr;
  return number ? *number : 0.0;
}

// `band` has to be below kHslRanges.size() and `property` below 3.
std::string SVLookGrade::mixer_key(std::size_t band, std::size_t property) {
  return std::string(kHslRanges[band]) + std::string(kBandProperties[property]);
}

// Counts the effects that the grade doesn't represent. Second effects of a kind count too, as only
// the first is read: two "hsl" effects give 1.
std::size_t SVLookGrade::other_effects(const std::vector<Effect>& look) {
  const std::optional<SVAdjustPlaces> places = sv_look_grade::adjust_places(look);
  const std::optional<std::size_t> firsts[] = {first_of(look, "colorWheels"), first_of(look, "hsl"),
                                               first_of(look, "vignette")};
  std::size_t count = 0;
  for (std::size_t i = 0; i < look.size(); ++i) {
    // Every lut effect counts as the grade's, however many there are. For the kinds in `firsts`,
    // an empty optional is equal to no index, so a kind that is absent matches nothing.
    const bool grades = look[i].type == "lut" ||
                        (places && (i == places->light || (places->split && i == places->colour))) ||
                        std::find(std::begin(firsts), std::end(firsts), i) != std::end(firsts);
    if (!grades) ++count;
  }
  return count;
}

}  // namespace corvelin::format

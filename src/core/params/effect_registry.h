#pragma once
// The catalogue of effect types a clip or a media item's look can carry: for each type its name,
// category, whether it works on picture or sound, a one-line summary for users and agents, its
// parameters with kinds, defaults, ranges and units, and for two picture effects the platform filter
// that draws them. The catalogue is built in code once and never changes while the program runs; it is
// written as JSON for the engine's catalogue call and the command schema and is never read back.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/params/effect.h"
#include "core/params/param_value.h"

namespace corvelin {

// The colour ranges of the "hsl" effect, in the mixer's order; each has the parameters "{range}Hue",
// "{range}Saturation" and "{range}Luminance".
inline constexpr std::array<std::string_view, 8> kHslRanges = {"red",  "orange", "yellow", "green",
                                                               "aqua", "blue",   "purple", "magenta"};

enum class EffectDefinitionDomain { video, audio };

template <>
struct EnumWords<EffectDefinitionDomain> {
  static constexpr std::string_view type_name = "EffectDefinitionDomain";
  static constexpr std::array words = {
      EnumWord<EffectDefinitionDomain>{EffectDefinitionDomain::video, "video"},
      EnumWord<EffectDefinitionDomain>{EffectDefinitionDomain::audio, "audio"},
  };
};

// `boolean` is written "bool" (the word is a C++ keyword).
enum class ParamDefinitionKind { number, boolean, color, point, choice, string };

template <>
struct EnumWords<ParamDefinitionKind> {
  static constexpr std::string_view type_name = "ParamDefinitionKind";
  static constexpr std::array words = {
      EnumWord<ParamDefinitionKind>{ParamDefinitionKind::number, "number"},
      EnumWord<ParamDefinitionKind>{ParamDefinitionKind::boolean, "bool"},
      EnumWord<ParamDefinitionKind>{ParamDefinitionKind::color, "color"},
      EnumWord<ParamDefinitionKind>{ParamDefinitionKind::point, "point"},
      EnumWord<ParamDefinitionKind>{ParamDefinitionKind::choice, "choice"},
      EnumWord<ParamDefinitionKind>{ParamDefinitionKind::string, "string"},
  };
};

struct ParamDefinition {
  std::string key;  // the name under which a clip effect stores the value
  std::string name;
  ParamDefinitionKind kind = ParamDefinitionKind::number;
  ParamValue default_value;
  std::optional<double> min;
  std::optional<double> max;
  std::optional<double> step;
  std::optional<std::string> unit;  // shown after the value: "stops", "degrees", "%", "px@1080", ...
  std::optional<std::vector<std::string>> choices;
  bool animatable = true;  // whether keyframes may drive it

  // Animatable, with no range, step, unit or choices.
  static ParamDefinition create(std::string key, std::string name, ParamDefinitionKind kind, ParamValue default_value);
  // An animatable number with its range and step.
  static ParamDefinition number(std::string key, std::string name, std::optional<std::string> unit,
                                double default_value, double min, double max, double step);

  friend bool operator==(const ParamDefinition&, const ParamDefinition&) = default;
};

// How a picture effect maps onto a platform image filter.
struct ImageFilterBinding {
  std::string filter;
  std::map<std::string, std::string> inputs;  // parameter key -> filter input name
  std::map<std::string, double> constants;    // filter input name -> value always passed

  friend bool operator==(const ImageFilterBinding&, const ImageFilterBinding&) = default;
};

struct EffectDefinition {
  std::string type;  // what a clip's Effect names, e.g. "colorAdjust"
  std::string name;
  std::string category;  // "Colour", "Style", "Utility" or "Audio"
  EffectDefinitionDomain domain = EffectDefinitionDomain::video;
  std::string summary;
  std::vector<ParamDefinition> params;
  std::optional<ImageFilterBinding> image_filter;

  static EffectDefinition create(std::string type, std::string name, std::string category,
                                 EffectDefinitionDomain domain, std::string summary,
                                 std::vector<ParamDefinition> params, std::optional<ImageFilterBinding> image_filter);

  // The first parameter with that key (exact bytes), or null.
  const ParamDefinition* param(std::string_view key) const;

  // Every parameter's default, then the effect's own values over them; values under keys this type does
  // not declare are kept.
  std::map<std::string, ParamValue> resolved_params(const Effect& effect) const;

  friend bool operator==(const EffectDefinition&, const EffectDefinition&) = default;
};

class EffectRegistry {
 public:
  using Definitions = std::map<std::string, EffectDefinition, std::less<>>;

  // The 15 built-in definitions in catalogue order; a fresh list on every call.
  static std::vector<EffectDefinition> built_in();

  // Keyed by type; a later definition of a type replaces an earlier one.
  static EffectRegistry create(std::vector<EffectDefinition> definitions);

  // The process-wide catalogue of the built-in definitions, made on the first call (from any thread)
  // and only read afterwards.
  static const EffectRegistry& standard();

  // The audio types that act on dynamics: "compressor", "limiter", "voiceCleanup".
  static std::set<std::string> dynamics_types();

  // The definition of that type (exact bytes), or null.
  const EffectDefinition* definition(std::string_view type) const;

  // Copies of all definitions ordered by category, then name (bytes); ties keep type order.
  std::vector<EffectDefinition> sorted() const;

  const Definitions& definitions() const { return definitions_; }

 private:
  Definitions definitions_;
};

// As JSON (never read back):
//   definition: "type", "name", "category", "domain", "summary", "params", and "coreImage" when bound;
//   parameter:  "key", "name", "kind", "defaultValue", "animatable", and "min", "max", "step", "unit",
//               "choices" when present;
//   binding:    "filter", "inputs", "constants" (an empty object when there are none).
template <>
struct JsonCodec<ParamDefinition> {
  static Json write(const ParamDefinition& p);
};
template <>
struct JsonCodec<ImageFilterBinding> {
  static Json write(const ImageFilterBinding& b);
};
template <>
struct JsonCodec<EffectDefinition> {
  static Json write(const EffectDefinition& d);
};

}  // namespace corvelin

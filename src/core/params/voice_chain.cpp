/*
 * Holds the setting tables of the voice steps and the lookups, validation and JSON mapping built
 * on them. Reading JSON does not check setting names, setting ranges or repeated steps; problem()
 * reports those, so a chain can load and still be invalid. The getters text() and number() fall
 * back to defaults and do not check what they return. The chain queries build on each other:
 * step() finds the first of a kind, active() the first enabled one, bypassed() asks active() about
 * Auphonic, and running() combines the last two.
 */
#include "core/params/voice_chain.h"

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/params/debug_text.h"

namespace corvelin {

namespace {

// Each row is name, default, lowest and highest allowed value, so highPass is 80 unless set and
// may be 0 to 300. VoiceStep::number() takes its defaults from these tables and
// VoiceStep::problem() its ranges.
constexpr VoiceNumberSetting kDenoiseSettings[] = {
    {"highPass", 80, 0, 300}, {"expanderThreshold", -40, -90, -20}, {"expanderRange", 10, 0, 40}};
constexpr VoiceNumberSetting kDeEssSettings[] = {{"frequency", 5000, 3000, 10000}, {"threshold", -12, -30, 0}};
constexpr VoiceNumberSetting kLevelerSettings[] = {
    {"target", -20, -40, -10}, {"range", 12, 0, 24}, {"gate", 20, 6, 40}};
constexpr VoiceNumberSetting kLoudnessSettings[] = {{"target", -20, -40, -5}};

// Allowed presets, in the order the messages list them.
constexpr std::string_view kAuphonicPresets[] = {"studioVoice", "aligned"};
constexpr std::string_view kEqPresets[] = {"clear", "warm", "broadcast", "thinMicFix"};

std::string joined(std::span<const std::string_view> words) {
  std::string out;
  for (std::string_view w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

bool contains(std::span<const std::string_view> words, std::string_view w) {
  for (std::string_view x : words)
    if (x == w) return true;
  return false;
}

// The pointer is into a static table, so it stays valid. Null means the kind has no number setting
// of that name.
const VoiceNumberSetting* number_setting(VoiceStepKind kind, std::string_view name) {
  for (const VoiceNumberSetting& s : voice_step_kind_number_settings(kind))
    if (s.name == name) return &s;
  return nullptr;
}

// The problem of one preset setting: the value must be one of the allowed texts.
std::optional<std::string> preset_problem(std::string_view what, std::span<const std::string_view> allowed,
                                          const ParamValue& value) {
  // A value that is not a text gives a null pointer and gets the same message as an unknown word.
  const std::string* s = value.as_string();
  if (s && contains(allowed, *s)) return std::nullopt;
  return fmt::format("{} is one of {}, not {}", what, joined(allowed), debug_text(value));
}

std::string no_setting(VoiceStepKind kind, std::string_view name) {
  return fmt::format("{} has no setting {}", voice_step_kind_label(kind), debug_quoted(name));
}

}  // namespace

std::optional<VoiceStepKind> voice_step_kind_from_raw(std::string_view word) { return from_word<VoiceStepKind>(word); }

std::string_view voice_step_kind_label(VoiceStepKind kind) {
  switch (kind) {
    case VoiceStepKind::auphonic: return "Auphonic";
    case VoiceStepKind::deReverb: return "De-reverb";
    case VoiceStepKind::denoise: return "Denoise";
    case VoiceStepKind::deEss: return "De-ess";
    case VoiceStepKind::leveler: return "Leveler";
    case VoiceStepKind::eq: return "EQ";
    case VoiceStepKind::loudness: return "Loudness";
  }
  // Reached when kind holds a value outside the enum, as after a cast.
  return "";
}

VoiceStrength voice_step_kind_default_strength(VoiceStepKind kind) {
  switch (kind) {
    case VoiceStepKind::deReverb:
    case VoiceStepKind::denoise: return VoiceStrength::automatic();
    case VoiceStepKind::deEss:
    case VoiceStepKind::leveler: return VoiceStrength::amount(0.5);
    case VoiceStepKind::auphonic:
    case VoiceStepKind::eq:
    case VoiceStepKind::loudness: return VoiceStrength::amount(1);
  }
  return VoiceStrength::amount(1);
}

std::span<const VoiceNumberSetting> voice_step_kind_number_settings(VoiceStepKind kind) {
  switch (kind) {
    case VoiceStepKind::denoise: return kDenoiseSettings;
    case VoiceStepKind::deEss: return kDeEssSettings;
    case VoiceStepKind::leveler: return kLevelerSettings;
    case VoiceStepKind::loudness: return kLoudnessSettings;
    default: return {};
  }
}

std::string VoiceStep::text(std::string_view name) const {
  // The map's default ordering has no lookup by string_view, so the name is copied into a string.
  if (auto it = params.find(std::string(name)); it != params.end())
    if (const std::string* s = it->second.as_string()) return *s;
  if (name == "preset") {
    if (type == VoiceStepKind::auphonic) return "studioVoice";
    if (type == VoiceStepKind::eq) return "clear";
  }
  return "";
}

double VoiceStep::number(std::string_view name) const {
  // A stored number is returned even when out of range: highPass 301 comes back as 301, and
  // problem() is what reports it.
  if (auto it = params.find(std::string(name)); it != params.end())
    if (const double* d = it->second.as_number()) return *d;
  if (const VoiceNumberSetting* s = number_setting(type, name)) return s->defaults;
  return 0;
}

std::string VoiceStep::describe_strength() const {
  const double* a = strength.as_amount();
  switch (type) {
    case VoiceStepKind::auphonic:
      // The default applies when no preset is stored, so a bare Auphonic step also reads as
      // studioVoice, whatever its strength.
      if (text("preset") == "studioVoice") return "studioVoice (replaces)";
      return a ? "aligned " + display_double_text(*a) : "auto";
    case VoiceStepKind::deReverb:
      if (!a) return "auto";
      if (*a == 0.5) return "gentle (half)";
      if (*a >= 1) return "full";
      return display_double_text(*a);
    case VoiceStepKind::denoise: return strength.describe();
    default: return a ? display_double_text(*a) : "auto";
  }
}

std::optional<std::string> VoiceStep::problem() const {
  const std::string_view label = voice_step_kind_label(type);
  // Checks run from the strength to the settings and stop at the first problem. The settings come
  // in the map's key order, not the order they were written.
  if (strength.is_automatic() && type != VoiceStepKind::deReverb && type != VoiceStepKind::denoise)
    return fmt::format("{} takes an amount from 0 to 1, not auto", label);
  // A missing or non-text preset counts as studioVoice here, so strength 0.8 with the number 3 as
  // preset is reported for its strength, before the preset itself is checked.
  if (type == VoiceStepKind::auphonic && text("preset") == "studioVoice") {
    const double* a = strength.as_amount();
    if (a && *a != 1)
      return std::string(
          "Auphonic's Studio Voice re-synthesises the voice, so it replaces it at full strength; use the aligned "
          "preset to mix it with the original");
  }
  for (const auto& [name, value] : params) {
    switch (type) {
      case VoiceStepKind::deReverb: return no_setting(type, name);
      case VoiceStepKind::auphonic:
        if (name != "preset") return no_setting(type, name);
        if (auto p = preset_problem("Auphonic's preset", kAuphonicPresets, value)) return p;
        // Leaves the switch, not the loop, so the remaining settings are still checked.
        break;
      case VoiceStepKind::eq:
        if (name != "preset") return no_setting(type, name);
        if (auto p = preset_problem("the EQ's preset", kEqPresets, value)) return p;
        break;
      default: {
        const VoiceNumberSetting* s = number_setting(type, name);
        if (!s) return no_setting(type, name);
        const double* d = value.as_number();
        // Written as a negated range test so that NaN fails, since both comparisons are false for
        // it. Testing for below or above the range would let NaN through.
        if (!d || !(*d >= s->from && *d <= s->to))
          return fmt::format("{}'s {} is from {} to {}", label, name, display_double_text(s->from),
                             display_double_text(s->to));
      }
    }
  }
  return std::nullopt;
}

const VoiceStep* VoiceChain::step(VoiceStepKind kind) const {
  // The result points into the steps vector, so adding or removing steps can leave it dangling.
  for (const VoiceStep& s : steps)
    if (s.type == kind) return &s;
  return nullptr;
}

const VoiceStep* VoiceChain::active(VoiceStepKind kind) const {
  for (const VoiceStep& s : steps)
    if (s.type == kind && s.enabled) return &s;
  return nullptr;
}

bool VoiceChain::bypassed(VoiceStepKind kind) const {
  // True even when the chain has no step of the kind, and whichever preset Auphonic uses.
  return (kind == VoiceStepKind::deReverb || kind == VoiceStepKind::denoise) && active(VoiceStepKind::auphonic);
}

const VoiceStep* VoiceChain::running(VoiceStepKind kind) const { return bypassed(kind) ? nullptr : active(kind); }

bool VoiceChain::is_active() const {
  for (const VoiceStep& s : steps)
    if (s.enabled) return true;
  return false;
}

bool VoiceChain::processes() const {
  for (const VoiceStep& s : steps)
    if (s.enabled && s.type != VoiceStepKind::loudness) return true;
  return false;
}

VoiceChain VoiceChain::normalized() const {
  VoiceChain out;
  // Walking the word table instead of the steps sets the order and drops repeats. The lookup
  // ignores enabled, so a disabled first EQ wins over a later enabled one.
  for (const auto& entry : EnumWords<VoiceStepKind>::words)
    if (const VoiceStep* s = step(entry.value)) out.steps.push_back(*s);
  return out;
}

std::optional<std::string> VoiceChain::problem() const {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Compares addresses: step() finds the first of the kind, so the second of two EQ steps does
    // not find itself. This comes before the step's own check, so a repeated step with a bad
    // setting is reported as repeated.
    if (step(steps[i].type) != &steps[i])
      return fmt::format("a chain has one {} step", voice_step_kind_label(steps[i].type));
    if (auto p = steps[i].problem()) return p;
  }
  return std::nullopt;
}

VoiceChain VoiceChain::denoise(std::optional<double> threshold) {
  VoiceStep s{VoiceStepKind::denoise, true, VoiceStrength::automatic(), {}};
  // The threshold is stored unchecked; -100 would show up in problem(), as the range is -90 to
  // -20.
  if (threshold) s.params.emplace("expanderThreshold", ParamValue::number(*threshold));
  return VoiceChain{{std::move(s)}};
}

Result<VoiceStep, DecodeError> JsonCodec<VoiceStep>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  VoiceStep s;
  s.type = TRY(o.req<VoiceStepKind>("type"));
  s.enabled = TRY(o.get_or<bool>("enabled", true));
  // Must come after "type" is read, because the fallback uses s.type. Read earlier, a De-ess step
  // without a strength would get 1, the default of the initial auphonic, instead of 0.5.
  s.strength = TRY(o.get_or<VoiceStrength>("strength", [&] { return voice_step_kind_default_strength(s.type); }));
  // The inner parentheses keep the commas in the map type from splitting the macro's argument.
  s.params = TRY((o.get_or<std::map<std::string, ParamValue>>("params", std::map<std::string, ParamValue>{})));
  return s;
}

Json JsonCodec<VoiceStep>::write(const VoiceStep& s) {
  return Json::from(
      ObjOut().put("type", s.type).put("enabled", s.enabled).put("strength", s.strength).put("params", s.params));
}

Result<VoiceChain, DecodeError> JsonCodec<VoiceChain>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  VoiceChain c;
  c.steps = TRY(o.get_or<std::vector<VoiceStep>>("steps", std::vector<VoiceStep>{}));
  return c;
}

Json JsonCodec<VoiceChain>::write(const VoiceChain& c) { return Json::from(ObjOut().put("steps", c.steps)); }

}  // namespace corvelin

#pragma once
// The voice chain: the ordered voice-processing steps a track, or a clip's sound settings, carry
// (re-synthesis by the Auphonic service, de-reverb, denoise, de-ess, leveller, EQ and loudness), with
// each kind's label, settings, defaults and ranges, the rules for which steps really run, the normal
// form chains are compared in, and the validation texts shown to users and agents. Pure values: the
// processors that run the steps live elsewhere.

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/params/param_value.h"
#include "core/params/voice_strength.h"

namespace corvelin {

// The declared order is also the order of the normal form.
enum class VoiceStepKind { auphonic, deReverb, denoise, deEss, leveler, eq, loudness };

template <>
struct EnumWords<VoiceStepKind> {
  static constexpr std::string_view type_name = "VoiceStepKind";
  static constexpr std::array words = {
      EnumWord<VoiceStepKind>{VoiceStepKind::auphonic, "auphonic"},
      EnumWord<VoiceStepKind>{VoiceStepKind::deReverb, "deReverb"},
      EnumWord<VoiceStepKind>{VoiceStepKind::denoise, "denoise"},
      EnumWord<VoiceStepKind>{VoiceStepKind::deEss, "deEss"},
      EnumWord<VoiceStepKind>{VoiceStepKind::leveler, "leveler"},
      EnumWord<VoiceStepKind>{VoiceStepKind::eq, "eq"},
      EnumWord<VoiceStepKind>{VoiceStepKind::loudness, "loudness"},
  };
};

// One number setting of a kind: its name, default and inclusive range.
struct VoiceNumberSetting {
  std::string_view name;
  double defaults;
  double from;
  double to;
};

// The kind of one of the seven JSON words (exact, case-sensitive), or none.
std::optional<VoiceStepKind> voice_step_kind_from_raw(std::string_view word);
// The label every message uses: "Auphonic", "De-reverb", "Denoise", "De-ess", "Leveler", "EQ", "Loudness".
std::string_view voice_step_kind_label(VoiceStepKind kind);
// The strength a step of the kind gets when its JSON has none: auto for De-reverb and Denoise, 0.5 for
// De-ess and Leveler, 1 for the rest.
VoiceStrength voice_step_kind_default_strength(VoiceStepKind kind);
// The kind's number settings in table order (none for Auphonic, De-reverb and EQ).
std::span<const VoiceNumberSetting> voice_step_kind_number_settings(VoiceStepKind kind);

struct VoiceStep {
  VoiceStepKind type = VoiceStepKind::auphonic;
  bool enabled = true;
  VoiceStrength strength;
  // Setting name -> value; only numbers and texts mean anything, and an absent setting takes the
  // kind's default.
  std::map<std::string, ParamValue> params;

  // The stored text setting, else the default ("studioVoice" for an Auphonic preset, "clear" for an EQ
  // preset), else empty. A stored value of another kind is ignored.
  std::string text(std::string_view name) const;
  // The stored number setting, else the kind's default for it, else 0. A stored value of another kind
  // is ignored.
  double number(std::string_view name) const;
  // The strength as the panels and read-outs show it ("studioVoice (replaces)", "gentle (half)", ...).
  std::string describe_strength() const;
  // The first thing wrong with the step, as a sentence for the user, or none.
  std::optional<std::string> problem() const;

  friend bool operator==(const VoiceStep&, const VoiceStep&) = default;
};

struct VoiceChain {
  std::vector<VoiceStep> steps;  // in the order written; empty is allowed

  // The first step of the kind, enabled or not; null when there is none. Pointers are into this chain.
  const VoiceStep* step(VoiceStepKind kind) const;
  // The first enabled step of the kind.
  const VoiceStep* active(VoiceStepKind kind) const;
  // The step of the kind that really runs: the active one, except that an enabled Auphonic step
  // (re-synthesis) bypasses De-reverb and Denoise.
  const VoiceStep* running(VoiceStepKind kind) const;
  // Whether the kind is De-reverb or Denoise and an enabled Auphonic step bypasses it.
  bool bypassed(VoiceStepKind kind) const;
  // Whether any step is enabled.
  bool is_active() const;
  // Whether an enabled step does anything besides loudness.
  bool processes() const;
  // The first step of each kind, unchanged, in the declared kind order; later steps of a kind dropped.
  VoiceChain normalized() const;
  // The first validation text (a repeated kind, or a step's own problem), or none.
  std::optional<std::string> problem() const;

  // A chain of one enabled Denoise step at auto strength, with `expanderThreshold` when given.
  static VoiceChain denoise(std::optional<double> threshold);

  friend bool operator==(const VoiceChain&, const VoiceChain&) = default;
};

// As JSON:
//   chain: {"steps": [...]}; missing steps read as none; "steps" always written.
//   step:  "type" (required word), "enabled" (true when missing or null), "strength" (the kind's default
//          when missing or null), "params" (empty when missing or null); all four always written.
template <>
struct JsonCodec<VoiceStep> {
  static Result<VoiceStep, DecodeError> read(const Json& j);
  static Json write(const VoiceStep& s);
};
template <>
struct JsonCodec<VoiceChain> {
  static Result<VoiceChain, DecodeError> read(const Json& j);
  static Json write(const VoiceChain& c);
};

}  // namespace corvelin

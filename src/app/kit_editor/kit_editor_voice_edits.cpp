// The kit editor's edits of the voice chain: on and off, a step patched, the outside clean-up's mode, the
// automatic steps' strengths, a step's target and the EQ preset.
#include <fmt/format.h>

#include <limits>

#include "app/kit_editor/held_number.h"
#include "app/kit_editor/kit_editor.h"
#include "core/json/enum_words.h"
#include "core/params/voice_strength.h"

namespace corvelin::app::kit_editor {

namespace {

// These index the step words in the declared order of VoiceStepKind. If a kind is added or moved
// ahead of them they must change too, or `set_auphonic` and `set_eq` would patch another step.
constexpr std::size_t kAuphonic = 0;
constexpr std::size_t kEq = 5;

// The step numbers the sheet passes are the kinds in their declared order.
std::optional<std::string_view> step_name(std::size_t step) {
  // The bound comes from the word table itself, so a new kind is covered without a change here.
  constexpr auto& words = EnumWords<VoiceStepKind>::words;
  if (step >= words.size()) return std::nullopt;
  return words[step].word;
}

voice_chain::StepPatch enabling(bool enabled) {
  voice_chain::StepPatch patch;
  patch.enabled = enabled;
  return patch;
}

voice_chain::StepPatch with_param(std::string name, ParamValue value) {
  voice_chain::StepPatch patch;
  patch.params.emplace(std::move(name), std::move(value));
  return patch;
}

}  // namespace

// `voice()` has two layers: the outer one tells whether the draft has a voice setting, the inner
// one whether that setting holds a chain. Only when both are there is the chain copied into the
// edit.
void KitEditor::set_voice_on(bool on) {
  if (!on) {
    edit.voice_chain = UnsetVoiceChain{};
  } else if (const std::optional<std::optional<VoiceChain>> setting = voice(); setting && *setting) {
    edit.voice_chain = **setting;
  } else {
    edit.voice_chain = NoVoiceChain{};
  }
  error.reset();
}

// The step setters all end here. The patch is applied to the chain of the current draft, or to
// none, and the whole resulting chain is stored in the edit. A refusal sets only `error` and
// leaves the earlier chain pending.
void KitEditor::patch_voice(std::size_t step, const voice_chain::StepPatch& patch) {
  // The sheet has no step past the last; a stray number changes nothing.
  const std::optional<std::string_view> name = step_name(step);
  if (!name) return;
  std::optional<VoiceChain> chain;
  if (std::optional<std::optional<VoiceChain>> setting = voice(); setting && *setting) chain = std::move(**setting);
  auto changed = voice_chain::patched(chain, voice_chain::StepChanges{{std::string(*name), patch}}, false);
  if (!changed) {
    error = std::move(changed.error().message);
    return;
  }
  if (*changed) {
    edit.voice_chain = std::move(**changed);
  } else {
    edit.voice_chain = NoVoiceChain{};
  }
  error.reset();
}

// Turning the step on sends preset, enabled and full strength in one patch, so they are accepted
// or refused together. An unknown mode sets `error` before any patch is made.
void KitEditor::set_auphonic(std::string_view mode) {
  std::string_view preset;
  if (mode == "off") {
    patch_voice(kAuphonic, enabling(false));
    return;
  }
  if (mode == "aligned" || mode == "without-studio-voice") {
    preset = "aligned";
  } else if (mode == "studioVoice" || mode == "studio-voice" || mode == "studio_voice") {
    preset = "studioVoice";
  } else {
    error = fmt::format("{} isn't off, studioVoice or aligned", mode);
    return;
  }
  voice_chain::StepPatch patch = with_param("preset", ParamValue::string(std::string(preset)));
  patch.enabled = true;
  patch.strength = VoiceStrength::amount(1.0);
  patch_voice(kAuphonic, patch);
}

// "off" has to be caught before the strength parser sees it. Any other text patches the strength
// alone and doesn't touch `enabled`.
void KitEditor::set_auto_step(std::size_t step, std::string_view text) {
  if (text == "off") {
    patch_voice(step, enabling(false));
    return;
  }
  auto strength = VoiceStrength::parse(text);
  if (!strength) {
    error = std::move(strength.error());
    return;
  }
  voice_chain::StepPatch patch;
  patch.strength = *strength;
  patch_voice(step, patch);
}

// The infinite bounds mean no limit is set here. A target that `held_number` gives no value for is
// dropped without a message, and `error` stays as it was.
void KitEditor::set_step_target(std::size_t step, double target) {
  const std::optional<double> held =
      held_number(target, 2, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
  if (!held) return;
  patch_voice(step, with_param("target", ParamValue::number(*held)));
}

// The preset name isn't checked here; a refusal would come back through `patch_voice` as `error`.
void KitEditor::set_eq(std::string_view text) {
  patch_voice(kEq, text == "off" ? enabling(false) : with_param("preset", ParamValue::string(std::string(text))));
}

}  // namespace corvelin::app::kit_editor

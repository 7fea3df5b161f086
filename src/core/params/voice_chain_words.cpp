/*
 * Turns an optional voice chain into one line of text. An absent chain and one with no steps get
 * fixed phrases; otherwise the chain is normalized and each remaining step becomes a phrase, with
 * kind and strength first, leftover parameters in brackets and the off mark last.
 */
#include "core/params/voice_chain_words.h"

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/json/number_text.h"
#include "core/params/debug_text.h"

namespace corvelin::voice_chain {

namespace {

std::string step_words(const VoiceStep& step) {
  // An eq step names its preset even when its parameters hold none: the test expects "eq clear 1"
  // for an empty map.
  std::string words = step.type == VoiceStepKind::eq
                          ? fmt::format("eq {} {}", step.text("preset"), step.describe_strength())
                          : fmt::format("{} {}", word_of(step.type), step.describe_strength());
  const bool named_preset = step.type == VoiceStepKind::auphonic || step.type == VoiceStepKind::eq;
  const bool loudness = step.type == VoiceStepKind::loudness;
  if (loudness) {
    if (auto target = step.params.find("target"); target != step.params.end() && target->second.as_number()) {
      words += fmt::format(" to {} LUFS", shortest_double_text(*target->second.as_number()));
    }
  }
  std::vector<std::string> others;
  for (const auto& [name, value] : step.params) {
    if ((named_preset && name == "preset") || (loudness && name == "target")) continue;
    const double* number = value.as_number();
    others.push_back(fmt::format("{} {}", name, number ? shortest_double_text(*number) : debug_text(value)));
  }
  if (!others.empty()) words += fmt::format(" ({})", fmt::join(others, ", "));
  if (!step.enabled) words += " (off)";
  return words;
}

}  // namespace

std::string describe(const std::optional<VoiceChain>& chain) {
  if (!chain) return "none";
  const VoiceChain normal = chain->normalized();
  // Tested on the normal form, since that is the list printed below; the caller's chain stays as
  // it was.
  if (normal.steps.empty()) return "empty (plays as recorded)";
  std::vector<std::string> steps;
  steps.reserve(normal.steps.size());
  for (const VoiceStep& step : normal.steps) steps.push_back(step_words(step));
  return fmt::format("{}", fmt::join(steps, ", "));
}

}  // namespace corvelin::voice_chain

/*
 * Reduces what is known about a take's matte to one state and puts that state into words.
 * matte_state picks the alternative from the analysis result, the running job's message and two
 * flags about the fallback and the model; badge, sentence and made then look at nothing but that
 * alternative. A failure message goes through plain_reason on the way in, so sentence can append
 * it after a colon as it stands.
 */
#include "app/background/model/matte_state.h"

#include <fmt/format.h>

#include "app/background/model/work.h"
#include "core/text/unicode_text.h"
#include "media/analysis/analysis_result_state.h"

namespace corvelin::app::background {

std::string MatteState::badge() const {
  // Each alternative needs its own branch here and in sentence, since neither chain ends in an
  // else that returns something. The lambda spells out std::string because std::visit needs one
  // result type for all alternatives, while the branches give both literals and formatted strings.
  return std::visit(
      [](const auto& state) -> std::string {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, Waiting>) return "Matte waiting";
        if constexpr (std::is_same_v<S, Making>) return fmt::format("Matte {} %", state.percent);
        if constexpr (std::is_same_v<S, Made>) return "Matte";
        if constexpr (std::is_same_v<S, BuiltIn>) return "Matte \u00b7 built-in";
        if constexpr (std::is_same_v<S, NeedsModel>) return "Needs matte model";
        if constexpr (std::is_same_v<S, Failed>) return "Matte failed";
      },
      value);
}

std::string MatteState::sentence() const {
  return std::visit(
      [](const auto& state) -> std::string {
        using S = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<S, Waiting>)
          return "The matte for this take is waiting its turn behind other work.";
        if constexpr (std::is_same_v<S, Making>) {
          if (state.system_cutout) {
            return fmt::format(
                "Making the matte for this take with the system's own cutout ({} %). The matte model gives a "
                "steadier edge.",
                state.percent);
          }
          return fmt::format("Making the matte for this take ({} %).", state.percent);
        }
        if constexpr (std::is_same_v<S, Made>) {
          return "The matte for this take is made: what's set behind you draws behind you.";
        }
        if constexpr (std::is_same_v<S, BuiltIn>) {
          return "Made with the system's own cutout, because the matte model isn't on this computer. The matte model "
                 "gives a steadier edge; with it the matte is made again.";
        }
        if constexpr (std::is_same_v<S, NeedsModel>) {
          return "This take's matte needs the matte model, which isn't on this computer yet.";
        }
        if constexpr (std::is_same_v<S, Failed>)
          return fmt::format("The matte for this take couldn't be made: {}", state.reason);
      },
      value);
}

bool MatteState::made() const { return std::holds_alternative<Made>(value) || std::holds_alternative<BuiltIn>(value); }

std::string plain_reason(std::string_view message) {
  // Trimming comes first so that full stops followed by spaces are still found at the end. The
  // loop then stops at the first other character, a space included: "done. ." loses its last full
  // stop, gets one back and comes out unchanged.
  std::string_view rest = trim_whitespace_and_newlines(message);
  while (!rest.empty() && rest.back() == '.') rest.remove_suffix(1);
  if (rest.empty()) return "something went wrong.";
  return fmt::format("{}.", rest);
}

std::optional<MatteState> matte_state(const MediaAnalysisResultState& analysis,
                                      const std::optional<std::string>& running_message, bool made_by_fallback,
                                      bool model_present) {
  using A = MediaAnalysisResultState;
  if (analysis.is<A::Queued>()) return MatteState{MatteState::Waiting{}};
  if (const auto* running = std::get_if<A::Running>(&analysis.value)) {
    // The case-sensitive search decides only while the model is present; without the model the
    // cutout flag is set whatever the message says.
    const bool vision = running_message && running_message->find("Vision") != std::string::npos;
    return MatteState{MatteState::Making{whole_percent(running->progress), !model_present || vision}};
  }
  if (analysis.is<A::Ready>()) {
    // The fallback record alone isn't enough: once the model is present, the same finished matte
    // counts as Made.
    if (made_by_fallback && !model_present) return MatteState{MatteState::BuiltIn{}};
    return MatteState{MatteState::Made{}};
  }
  if (const auto* failed = std::get_if<A::Failed>(&analysis.value)) {
    const std::string& m = failed->message;
    // Both wordings count as a missing model only while the model is absent. With it present, "RVM
    // model missing" becomes Failed with the reason "RVM model missing."
    if (!model_present && (m.find("RVM") != std::string::npos || m.find("matte model") != std::string::npos)) {
      return MatteState{MatteState::NeedsModel{}};
    }
    return MatteState{MatteState::Failed{plain_reason(m)}};
  }
  return std::nullopt;
}

}  // namespace corvelin::app::background

/*
 * Works out what voice follow's controls show from the VoiceUi passed in, keeping no state of its
 * own. voice_card_shown gates voice_card, which then picks the wording by the prompt's stage:
 * progress, failure or the offer. voice_card_not_now changes the same VoiceUi, so its effect shows
 * at the next voice_card call. Stepping and the median are plain arithmetic, both written to cope
 * with NaN.
 */
#include "app/prompter/voice_controls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <variant>

#include <fmt/format.h>

namespace corvelin::app::prompter {

namespace {

// Megabytes of the standard speech model, as the offer states it.
constexpr int kSpeechModelSize = 661;

}  // namespace

double voice_step(double value, int step) {
  constexpr double kStep = 0.05;
  // The inner round picks a grid line, so an off-grid value snaps as it moves: 0.12 one step down
  // is 0.07, or 1.4 steps, which gives 0.05. The outer one strips the binary noise of the product,
  // such as 0.15000000000000002.
  const double gridded = std::round(std::round((value + step * kStep) / kStep) * kStep * 1e6) / 1e6;
  // std::clamp would hand NaN back, as it compares false with both bounds.
  if (std::isnan(gridded)) return 0;
  return std::clamp(gridded, 0.0, 1.0);
}

bool voice_card_shown(const VoiceUi& voice) {
  using Prompt = transcript::model_download::ModelPrompt;
  const auto& stage = voice.model_prompt.stage;
  if (std::holds_alternative<Prompt::Downloading>(stage) || std::holds_alternative<Prompt::Failed>(stage)) return true;
  return voice.on && voice.model == VoiceModel::missing && !voice.not_now;
}

std::optional<VoiceCard> voice_card(const VoiceUi& voice) {
  using Prompt = transcript::model_download::ModelPrompt;
  if (!voice_card_shown(voice)) return std::nullopt;
  if (const auto* downloading = std::get_if<Prompt::Downloading>(&voice.model_prompt.stage)) {
    return VoiceCard{fmt::format("Downloading the speech model · {}", downloading->download.progress().text()),
                     {{"prompter-voice-cancel", "Cancel", false}}};
  }
  if (const auto* failed = std::get_if<Prompt::Failed>(&voice.model_prompt.stage)) {
    return VoiceCard{fmt::format("The speech model didn't download: {}", failed->message),
                     {{"prompter-voice-download", "Retry", true}, {"prompter-voice-not-now", "Not Now", false}}};
  }
  return VoiceCard{fmt::format("Voice Follow needs the Parakeet speech model ({} MB, from Hugging Face, once). "
                               "Recognition then stays on this computer; the mic's sound is never uploaded.",
                               kSpeechModelSize),
                   {{"prompter-voice-download", "Download", true}, {"prompter-voice-not-now", "Not Now", false}},
                   true};
}

bool voice_card_not_now(VoiceUi& voice) {
  using Prompt = transcript::model_download::ModelPrompt;
  voice.not_now = true;
  // A failure has to go back to Asking, as voice_card_shown shows the card for Failed whatever
  // not_now says.
  if (!std::holds_alternative<Prompt::Downloading>(voice.model_prompt.stage))
    voice.model_prompt.stage = Prompt::Asking{};
  return voice.on;
}

std::optional<double> latency_median(std::vector<double> latencies) {
  if (latencies.empty()) return std::nullopt;
  // An insertion sort: stable, and it stays sound when some values (NaN) compare with nothing. The engine keeps
  // at most a few hundred latencies.
  for (std::size_t i = 1; i < latencies.size(); ++i) {
    const double value = latencies[i];
    std::size_t j = i;
    while (j > 0 && value < latencies[j - 1]) {
      latencies[j] = latencies[j - 1];
      --j;
    }
    latencies[j] = value;
  }
  // An even count takes the upper of the two middle values: four latencies give index 2.
  return latencies[latencies.size() / 2];
}

}  // namespace corvelin::app::prompter

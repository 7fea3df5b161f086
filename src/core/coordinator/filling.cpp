// Steps 1 and 2 of a commit: values a batch may leave out because the project itself can supply them.
// Each provider is asked at most once per batch, and only when a command needs its answer.

#include <algorithm>
#include <utility>
#include <variant>

#include "core/coordinator/project_coordinator.h"

namespace corvelin {

namespace {

NormalizeSpeechArgs* unmeasured(EditCommand& command) {
  auto* args = std::get_if<NormalizeSpeechArgs>(&command.value);
  return args != nullptr && !args->measured ? args : nullptr;
}

// The spoken words whose range a command leaves to be found, with the range to fill in.
struct WordsToPlace {
  const SpokenWords* words = nullptr;
  std::optional<TimeRange>* range = nullptr;
};

WordsToPlace words_to_place(EditCommand& command) {
  if (auto* preset = std::get_if<ApplyLayoutPresetArgs>(&command.value)) {
    if (!preset->range && preset->words) return {&*preset->words, &preset->range};
  } else if (auto* zoom = std::get_if<ZoomToWordsArgs>(&command.value)) {
    if (!zoom->range) return {&zoom->words, &zoom->range};
  }
  return {};
}

}  // namespace

EditBatch ProjectCoordinator::filling_loudness(EditBatch batch) const {
  if (!loudness_provider_) return batch;
  if (std::none_of(batch.commands.begin(), batch.commands.end(),
                   [](EditCommand& command) { return unmeasured(command) != nullptr; })) {
    return batch;
  }
  const std::map<std::string, MeasuredSound> measured = loudness_provider_(*project_);
  for (auto& command : batch.commands) {
    if (auto* args = unmeasured(command)) args->measured = measured;
  }
  return batch;
}

EditBatch ProjectCoordinator::finding_words(EditBatch batch) const {
  CallGuard guard(*this);
  return filling_words_unguarded(std::move(batch));
}

EditBatch ProjectCoordinator::filling_words_unguarded(EditBatch batch) const {
  if (!words_provider_) return batch;
  if (std::none_of(batch.commands.begin(), batch.commands.end(),
                   [](EditCommand& command) { return words_to_place(command).words != nullptr; })) {
    return batch;
  }
  const std::vector<TimedWord> said = words_provider_(*project_);
  for (auto& command : batch.commands) {
    const WordsToPlace place = words_to_place(command);
    if (place.words != nullptr) *place.range = place.words->range_in(said);
  }
  return batch;
}

}  // namespace corvelin

#include "app/inspector/sound/sound_check.h"

#include <algorithm>

#include "media/auphonic/auphonic_job.h"

namespace corvelin::app::inspector::sound {

std::string AuphonicCheck::state_word() const {
  switch (state.kind) {
    case auphonic_jobs::TargetState::Kind::Consent: return "consent";
    case auphonic_jobs::TargetState::Kind::Key: return "key";
    case auphonic_jobs::TargetState::Kind::Job: break;
  }
  return state.job ? std::string(auphonic::word(state.job->phase)) : std::string("starting");
}

bool operator==(const AuphonicCheck& a, const AuphonicCheck& b) {
  return a.state.kind == b.state.kind && a.state.job == b.state.job && a.name == b.name && a.path == b.path &&
         a.seconds == b.seconds && a.preset == b.preset;
}

namespace {

bool job_running(const AuphonicCheck& check) {
  if (check.state.kind != auphonic_jobs::TargetState::Kind::Job) return false;
  return !check.state.job || check.state.job->phase < auphonic::AuphonicPhase::Done;
}

bool pending(const std::map<std::string, VoiceStage>& stages) {
  return std::any_of(stages.begin(), stages.end(),
                     [](const auto& entry) { return entry.second.kind == VoiceStage::Kind::Pending; });
}

void add_ready(std::vector<std::string>& out, std::string_view word, const std::map<std::string, VoiceStage>& stages) {
  for (const auto& [media, stage] : stages)
    if (stage.kind == VoiceStage::Kind::Ready) out.push_back(std::string(word) + " " + media);
}

}  // namespace

bool SoundCheck::busy() const {
  if (unmeasured > 0 || pending(voices) || pending(dereverbs)) return true;
  return std::any_of(auphonic.begin(), auphonic.end(), [](const auto& entry) { return job_running(entry.second); });
}

std::vector<std::string> SoundCheck::heard() const {
  std::vector<std::string> out;
  add_ready(out, "voice", voices);
  add_ready(out, "dereverb", dereverbs);
  for (const auto& [media, check] : auphonic)
    if (check.state.kind == auphonic_jobs::TargetState::Kind::Job && check.state.job &&
        check.state.job->phase == auphonic::AuphonicPhase::Done)
      out.push_back("auphonic " + media + " " + std::string(auphonic::word(check.preset)));
  for (const auto& entry : measured) out.push_back("measured " + entry.first);
  return out;
}

}  // namespace corvelin::app::inspector::sound

#include "app/prompter/voice.h"

namespace corvelin::app::prompter {

VoiceEngine VoiceEngine::start(const std::filesystem::path&, const corvelin::voice::VoiceSyncTuning&,
                               std::optional<PrompterScript>, std::optional<std::int64_t>) {
  return VoiceEngine();
}

corvelin::record::SoundTap VoiceEngine::tap() const { return nullptr; }

VoiceStatus VoiceEngine::status() const { return {}; }

void VoiceEngine::command(VoiceCommand) const {}

void VoiceEngine::set_link(std::optional<corvelin::prompter::LinkSender>) {}

std::filesystem::path models_folder() { return {}; }

corvelin::prompter::VoiceSyncState VoiceUi::state() const { return corvelin::prompter::VoiceSyncState::off; }

}  // namespace corvelin::app::prompter

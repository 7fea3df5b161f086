#pragma once
// Voice follow: the engine that listens to the room's microphone and moves the prompter to the spoken word,
// the commands that steer it, the status it shares, and the voice-follow state the editor keeps. Until the
// engine is part of the application it listens to nothing: its tap takes no sound, its status is that of an
// engine preparing, commands and links go nowhere, and the state shown is off.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/prompter/prompter_room.h"
#include "app/transcript/model_download.h"
#include "core/prompter/prompter_messages.h"
#include "record/prompter/prompter_link.h"
#include "record/take/sound_relay.h"
#include "record/voice/voice_sync_core.h"

namespace corvelin::app::prompter {

struct VoiceCommand {
  // A new script to follow, from this word when given.
  struct Script {
    std::optional<PrompterScript> script;
    std::optional<std::int64_t> word;
  };
  // The person moved the prompter: follow on from this word.
  struct Manual {
    std::int64_t word = 0;
  };
  std::variant<Script, Manual> value;
};

struct VoiceStatus {
  corvelin::prompter::VoiceSyncState state = corvelin::prompter::VoiceSyncState::preparing;
  double confidence = 0;
};

class VoiceEngine {
 public:
  // Starts the worker on the speech models in `models`, following `script` from `word`.
  static VoiceEngine start(const std::filesystem::path& models, const corvelin::voice::VoiceSyncTuning& tuning,
                           std::optional<PrompterScript> script, std::optional<std::int64_t> word);

  // What the room's microphone feeds; none takes no sound.
  corvelin::record::SoundTap tap() const;
  VoiceStatus status() const;
  void command(VoiceCommand command) const;
  // Where the engine sends its targets; none: nowhere.
  void set_link(std::optional<corvelin::prompter::LinkSender> link);
};

// The folder of the standard speech-model store.
std::filesystem::path models_folder();

// What the last check of the speech model found.
enum class VoiceModel : std::uint8_t { unknown, missing, installed };

// What the prompter was last told about voice follow; the confidence in hundredths.
struct VoiceSent {
  corvelin::prompter::VoiceSyncState state = corvelin::prompter::VoiceSyncState::off;
  std::int64_t confidence = 0;
  bool highlight = false;

  friend bool operator==(const VoiceSent&, const VoiceSent&) = default;
};

struct VoiceUi {
  bool on = false;  // the person switched voice follow on
  corvelin::voice::VoiceSyncTuning config{0.5, 0.45, true, true, true};
  bool highlight = true;  // the prompter highlights the spoken words
  transcript::model_download::ModelPrompt model_prompt;
  VoiceModel model = VoiceModel::unknown;
  bool checking_model = false;
  std::optional<VoiceEngine> engine;
  bool tap_set = false;  // the engine's tap is on the room's microphone
  // The script the engine was last given; none until it was given one (none at all counts as given).
  std::optional<std::optional<PrompterScript>> engine_script;
  bool position_known = false;  // the helper's position revision below was seen since the engine started
  std::uint64_t position_revision = 0;
  std::optional<std::string> hint;        // why voice follow can't run yet
  std::optional<std::string> trace_tail;  // the last trace line written, without its time stamp
  std::optional<VoiceSent> sent;          // none: the prompter has to be told

  // The state the prompter and the tab show.
  corvelin::prompter::VoiceSyncState state() const;
};

}  // namespace corvelin::app::prompter

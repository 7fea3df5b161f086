#pragma once
// Voice follow: the engine that recognises the room's microphone on its own thread ("corvelin voice follow"),
// aligns the heard words with the script and tells the helper which word to bring to the reading line; the
// commands that steer it, the status it shares, the speech-model check, the trace file, and the voice-follow
// state the editor keeps with its texts.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/prompter/prompter_room.h"
#include "app/transcript/model_download.h"
#include "core/prompter/prompter_messages.h"
#include "core/result.h"
#include "media/speech/live_speech.h"
#include "record/prompter/prompter_link.h"
#include "record/take/sound_relay.h"
#include "record/voice/voice_sync_core.h"

namespace corvelin::app {
struct ModelCheck;
}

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
  struct Tuning {
    corvelin::voice::VoiceSyncTuning tuning;
    std::optional<std::int64_t> word;
  };
  std::variant<Script, Manual, Tuning> value;
};

struct VoiceStatus {
  corvelin::prompter::VoiceSyncState state = corvelin::prompter::VoiceSyncState::preparing;
  bool loaded = false;
  double model_seconds = 0;  // how long the model took to load
  std::optional<std::string> error;
  double confidence = 0;
  std::optional<double> rate;
  std::optional<corvelin::voice::VoiceTarget> target;
  std::uint64_t heard = 0;          // words recognised since start
  std::vector<std::string> recent;  // the last 8, oldest first
  std::vector<double> latencies;    // of the last 200 words: seconds from a word's end to its recognition
  std::uint64_t targets = 0;        // target changes handled
  double audio_seconds = 0;
  std::uint64_t runs = 0;  // recogniser decode runs
  double run_seconds = 0;
  std::uint64_t dropped = 0;  // buffers the tap couldn't queue
};

// What the worker needs of the live recogniser; the engine's own wraps the speech model, tests script one.
class VoiceRecogniser {
 public:
  virtual ~VoiceRecogniser() = default;
  // A 16 kHz mono chunk and whether it was voiced: the words this made stable.
  virtual std::vector<LiveSpeechWord> push(std::span<const float> chunk, bool voiced) = 0;
  virtual std::uint64_t pushed() const = 0;  // samples so far
  virtual std::vector<LiveSpeech::Run>& runs() = 0;
};

// Loads the recogniser on the worker's thread; the failure is the model's text.
using RecogniserLoader = std::function<Result<std::unique_ptr<VoiceRecogniser>, std::string>()>;

class VoiceEngine {
 public:
  // Starts the worker on the speech model in `models`, following `script` from `word` (the prompter's word).
  static VoiceEngine start(const std::filesystem::path& models, const corvelin::voice::VoiceSyncTuning& tuning,
                           std::optional<PrompterScript> script, std::optional<std::int64_t> word);
  // The same over any recogniser.
  static VoiceEngine start_with(RecogniserLoader load, const corvelin::voice::VoiceSyncTuning& tuning,
                                std::optional<PrompterScript> script, std::optional<std::int64_t> word);

  VoiceEngine(VoiceEngine&& other) noexcept;
  VoiceEngine& operator=(VoiceEngine&& other) noexcept;  // stops this engine first
  VoiceEngine(const VoiceEngine&) = delete;
  VoiceEngine& operator=(const VoiceEngine&) = delete;
  ~VoiceEngine();

  // What the room's microphone feeds (interleaved stereo at 48 kHz); never waits: a buffer that finds the
  // queue full is dropped and counted, one that comes after the worker ended is discarded.
  corvelin::record::SoundTap tap() const;
  VoiceStatus status() const;
  // Ignored once the worker has ended.
  void command(VoiceCommand command) const;
  // Where the engine sends its targets; none: they are counted, not sent.
  void set_link(std::optional<corvelin::prompter::LinkSender> link);
  // Ends the worker within one turn and waits for it.
  void stop();

  struct Shared;
  struct Channels;

 private:
  VoiceEngine();
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<Channels> channels_;
  std::thread worker_;
};

// The folder of the standard speech-model store.
std::filesystem::path models_folder();

// Whether the standard store's model is installed, trusting the remembered checks of files that haven't changed
// (the settings' "speechModelChecked"), and the checks to remember now. Reads and may hash files: run it off
// the main thread.
std::pair<bool, std::vector<ModelCheck>> model_installed(const std::vector<ModelCheck>& remembered);

// Appends the line and a line feed to the trace file named by CORVELIN_VOICE_TRACE; nothing when it is unset.
// Failures are silent.
void trace(std::string_view line);
// Appends the line and a line feed to the file (made 0666 before the umask when missing); a file that can't
// be opened or written is skipped.
void append_trace_line(const char* path, std::string_view line);

// The interface text of a state ("Holding position").
std::string_view state_text(corvelin::prompter::VoiceSyncState state);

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
  bool on = false;             // the person switched voice follow on
  bool arm_on_launch = false;  // voice follow is on when the application starts
  bool not_now = false;        // the person put the speech-model card off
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
  std::string status_text() const;
  // The engine's error text; none without an engine.
  std::optional<std::string> error() const;
};

}  // namespace corvelin::app::prompter

/*
 * Recognises microphone sound on a worker thread, aligns the words with the script and sends the
 * resulting target over a link. Taps queue sound buffers and callers queue commands; the worker
 * takes both in turns, feeds them to the recogniser and the sync core, then publishes a copy of
 * its status. Engine, worker and taps share ownership of the state between them, and the thread
 * must be joined before an engine is replaced or destroyed. The remaining functions check the
 * installed model, append trace lines and word the state for the interface.
 */
#include "app/prompter/voice.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "app/library/settings.h"
#include "core/files/file_descriptor.h"
#include "core/overloaded.h"
#include "core/params/debug_text.h"
#include "core/thread_name.h"
#include "core/unbounded_channel.h"
#include "media/speech/parakeet_models.h"
#include "record/voice/voice_audio_processor.h"

namespace corvelin::app::prompter {

using corvelin::prompter::ToPrompter;
using corvelin::prompter::VoiceSyncState;
using corvelin::voice::VoiceTarget;

using AudioBuffer = std::vector<float>;

// Reached through a shared pointer, so a tap that outlives the engine still has a counter to write
// to. The status and the link have a lock each, so reading one never waits for the other.
struct VoiceEngine::Shared {
  mutable std::mutex status_mutex;
  VoiceStatus status;
  std::mutex link_mutex;
  std::optional<corvelin::prompter::LinkSender> link;
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<bool> stop{false};
};

struct VoiceEngine::Channels {
  ChannelSender<VoiceCommand> commands;
  // Shared with every tap handed out, which may outlive the engine.
  std::shared_ptr<ChannelSender<AudioBuffer>> audio;
};

namespace {

// Counted in buffers, not samples; a buffer that arrives when this many are waiting is dropped.
constexpr std::size_t kAudioQueue = 400;
// In seconds. It also bounds how long a turn without sound keeps commands and the stop flag
// waiting.
constexpr double kAudioWait = 0.020;
constexpr double kVoicedLevel = 0.008;
constexpr std::size_t kRecentWords = 8;
constexpr std::size_t kLatencies = 200;
constexpr std::size_t kRunRecords = 4000;
constexpr int kMicChannels = 2;
constexpr double kMicRate = 48000;
constexpr std::uint32_t kModelThreads = 2;

// Uses the steady clock, so setting the system's time can't distort a measured span.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// For the time stamps of trace lines; it can jump when the system's time is set, so no duration is
// taken from it.
double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The speech model behind the live recogniser.
class LiveRecogniser final : public VoiceRecogniser {
 public:
  explicit LiveRecogniser(std::unique_ptr<LiveSpeechModel> model) : speech_(std::move(model)) {}
  std::vector<LiveSpeechWord> push(std::span<const float> chunk, bool voiced) override {
    return speech_.push(chunk, voiced);
  }
  std::uint64_t pushed() const override { return speech_.pushed(); }
  std::vector<LiveSpeech::Run>& runs() override { return speech_.runs(); }

 private:
  LiveSpeech speech_;
};

// The script as the aligner reads it: every chapter's lines, in order.
std::optional<corvelin::voice::VoiceScript> voice_script(const std::optional<PrompterScript>& script) {
  if (!script) return std::nullopt;
  corvelin::voice::VoiceScript out;
  for (const std::string& chapter : script->chapters) {
    std::size_t begin = 0;
    for (;;) {
      const std::size_t end = chapter.find('\n', begin);
      // An empty chapter still gives one empty line, and a chapter ending in a line feed gives an
      // empty last line: "a\n" becomes "a" and "".
      out.lines.push_back(chapter.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
      if (end == std::string::npos) break;
      begin = end + 1;
    }
  }
  // Chapters are joined by the same single line feed as lines: the chapters "a\nb" and "c" give
  // the text "a\nb\nc".
  for (std::size_t i = 0; i < out.lines.size(); ++i) {
    if (i > 0) out.text += '\n';
    out.text += out.lines[i];
  }
  return out;
}

// A missing, zero or negative word all give 0, so callers that must tell a missing word apart pass
// has_value() beside it.
std::size_t word_position(std::optional<std::int64_t> word) {
  return word && *word > 0 ? static_cast<std::size_t>(*word) : 0;
}

// Capped before the cast, so a huge index can't turn negative. The optional return type lets
// callers pair the result with std::nullopt in a conditional expression.
std::optional<std::int64_t> as_word(std::size_t index) {
  return static_cast<std::int64_t>(std::min<std::size_t>(index, std::numeric_limits<std::int64_t>::max()));
}

std::string target_text(const std::optional<VoiceTarget>& target) {
  return target ? fmt::format("{}/{}", target->target, target->spoken) : std::string("-");
}

// There is no catch-all handler, so a new kind of command doesn't compile until it is handled
// here.
void apply(corvelin::voice::VoiceSyncCore& core, const VoiceCommand& command) {
  std::visit(Overloaded{
                 [&](const VoiceCommand::Script& c) {
                   core.script_changed(voice_script(c.script), c.word.has_value(), word_position(c.word));
                 },
                 [&](const VoiceCommand::Manual& c) { core.manual_position_changed(word_position(c.word)); },
                 [&](const VoiceCommand::Tuning& c) {
                   core.tuning_changed(c.tuning, c.word.has_value(), word_position(c.word));
                 },
             },
             command.value);
}

// Removes from the front, so the newest values stay in order: with a cap of 8, a ninth word pushes
// out the first.
void push_capped(auto& list, auto value, std::size_t cap) {
  list.push_back(std::move(value));
  if (list.size() > cap) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - cap));
}

// Everything is held by value, because the worker uses it after the call that started it has
// returned.
struct WorkerStart {
  RecogniserLoader load;
  corvelin::voice::VoiceSyncTuning tuning;
  std::optional<PrompterScript> script;
  std::optional<std::int64_t> word;
};

// Loads the model on this thread, so starting an engine doesn't wait for it. Each turn applies
// commands before it takes sound, so new words are aligned with the latest script. Once loaded,
// the worker builds up a status of its own and publishes it whole at the end of a turn.
void run_worker(VoiceEngine::Shared& shared, WorkerStart start, ChannelReceiver<VoiceCommand> commands,
                ChannelReceiver<AudioBuffer> audio) {
  const auto began = std::chrono::steady_clock::now();
  auto loaded = start.load
                    ? start.load()
                    : Result<std::unique_ptr<VoiceRecogniser>, std::string>(unexpected(std::string("no speech model")));
  // Covers a missing loader, one that reports a failure and one that succeeds with a null pointer.
  // The error may be read only in the second kind, hence the test inside the message.
  if (!loaded || !*loaded) {
    std::lock_guard lock(shared.status_mutex);
    shared.status.state = VoiceSyncState::error;
    shared.status.error =
        fmt::format("The speech model didn't load: {}", loaded ? std::string("no speech model") : loaded.error());
    return;
  }
  std::unique_ptr<VoiceRecogniser> recogniser = std::move(*loaded);
  const double model_seconds = seconds_since(began);
  fmt::print(stderr, "corvelin-app: voice follow: the model loaded in {:.2f} s\n", model_seconds);

  corvelin::voice::VoiceAudioProcessor processor;
  corvelin::voice::VoiceSyncCore core;
  // No word goes with this tuning; the starting word follows with enable.
  core.tuning_changed(start.tuning, false, 0);
  core.enable(voice_script(start.script), start.word.has_value(), word_position(start.word));

  // Sound from before the model was ready is stale by now. Dropped before the engine says it listens: sound
  // that comes once it says so is heard.
  (void)audio.drain();
  VoiceStatus status;
  {
    std::lock_guard lock(shared.status_mutex);
    shared.status.loaded = true;
    shared.status.state = VoiceSyncState::listening;
    shared.status.model_seconds = model_seconds;
    // The private copy starts from the published one, so the load results survive when the whole
    // status is overwritten each turn.
    status = shared.status;
  }

  std::optional<std::optional<VoiceTarget>> last_target;  // none until one was handled
  std::size_t runs_seen = 0;
  while (!shared.stop.load(std::memory_order_acquire)) {
    const std::vector<VoiceCommand> arrived = commands.drain();
    for (const VoiceCommand& command : arrived) apply(core, command);

    auto received = audio.receive_for(kAudioWait);
    if (received.closed) break;
    std::vector<LiveSpeechWord> words;
    if (received.value) {
      // One buffer can yield no chunk or several, so words are gathered across the chunks and
      // handled together below.
      for (const corvelin::voice::VoiceAudioChunk& chunk :
           processor.ingest_interleaved(*received.value, kMicChannels, kMicRate)) {
        const bool voiced = chunk.rms >= kVoicedLevel;
        // The length comes from the processed chunk, not the 48 kHz input: 1600 samples at 16 kHz
        // count as 0.1 s.
        const double seconds = static_cast<double>(chunk.samples.size()) / LiveSpeech::kRate;
        core.observe_audio(voiced, seconds);
        for (LiveSpeechWord& word : recogniser->push(chunk.samples, voiced)) words.push_back(std::move(word));
        status.audio_seconds += seconds;
      }
    }

    // Seconds of sound pushed to the recogniser so far, on the same scale as the word times. With
    // the clock at 12.4 and a word ending at 11.9, the latency is 0.5 s; time spent waiting in the
    // queue isn't part of it.
    const double audio_clock = static_cast<double>(recogniser->pushed()) / LiveSpeech::kRate;
    if (!words.empty()) {
      std::vector<corvelin::voice::HeardWord> heard;
      heard.reserve(words.size());
      // The text is copied, not moved, because the loop below reads it again.
      for (const LiveSpeechWord& word : words) heard.push_back({std::nullopt, word.text, word.start, word.end});
      core.ingest(heard);
      std::string listed = "[";
      for (const LiveSpeechWord& word : words) {
        push_capped(status.latencies, audio_clock - word.end, kLatencies);
        push_capped(status.recent, word.text, kRecentWords);
        if (listed.size() > 1) listed += ", ";
        listed += fmt::format("({}, {:.3f}, {:.3f})", debug_quoted(word.text), word.start, word.end);
      }
      listed += ']';
      status.heard += words.size();
      const std::optional<VoiceSyncState> state = core.state();
      const auto& report = core.report();
      trace(fmt::format("{:.3f} heard audio={:.3f} {} state={} word={}", wall_seconds(), audio_clock, listed,
                        state ? word_of(*state) : std::string_view("-"),
                        report ? fmt::format("{}", report->position) : std::string("-")));
    }

    // A turn with neither words nor commands skips this, so a target that changed through observed
    // sound alone is picked up in the next turn that has either.
    if (!words.empty() || !arrived.empty()) {
      const std::optional<VoiceTarget>& target = core.target();
      // The outer optional tells "nothing handled yet" from "handled a missing target", so the
      // first pass goes through even when there is no target.
      if (!last_target || *last_target != target) {
        std::optional<corvelin::prompter::LinkSender> link;
        {
          std::lock_guard lock(shared.link_mutex);
          // Copied under the lock and used after its release, so set_link doesn't wait for a send.
          link = shared.link;
        }
        if (link) {
          link->send(ToPrompter{ToPrompter::VoiceTarget{target ? as_word(target->target) : std::nullopt,
                                                        target ? as_word(target->spoken) : std::nullopt}});
        }
        trace(fmt::format("{:.3f} target {} audio={:.3f}", wall_seconds(), target_text(target), audio_clock));
        status.targets += 1;
        // Remembered with or without a link, so a link set later first hears of the next change.
        last_target = target;
      }
    }

    std::vector<LiveSpeech::Run>& runs = recogniser->runs();
    // Adds just the runs that are new since the last turn: with 3 seen and 5 listed, entries 3 and
    // 4 count. The minimum keeps the start within a list that has become shorter.
    for (std::size_t i = std::min(runs_seen, runs.size()); i < runs.size(); ++i) {
      status.runs += 1;
      status.run_seconds += runs[i].took;
    }
    runs_seen = runs.size();
    // The totals already include these records, so they can go. The seen count is reset with the
    // list; otherwise the first runs after clearing would be skipped.
    if (runs.size() > kRunRecords) {
      runs.clear();
      runs_seen = 0;
    }

    status.state = core.state().value_or(VoiceSyncState::listening);
    status.confidence = core.confidence();
    const auto& report = core.report();
    // The rate stays empty until the core reports it as known, so readers can't take a placeholder
    // for a measurement.
    status.rate = report && report->rate_known ? std::optional<double>(report->rate) : std::nullopt;
    status.target = core.target();
    status.dropped = shared.dropped.load(std::memory_order_relaxed);
    // Locked only after the values are gathered, so readers wait for no more than the copy.
    std::lock_guard lock(shared.status_mutex);
    shared.status = status;
  }
}

}  // namespace

VoiceEngine::VoiceEngine() : shared_(std::make_shared<Shared>()) {}

// The source is left without state, channels or thread, which is why the methods test for them. A
// running worker isn't disturbed: it holds the shared state through its own pointer.
VoiceEngine::VoiceEngine(VoiceEngine&& other) noexcept
    : shared_(std::move(other.shared_)), channels_(std::move(other.channels_)), worker_(std::move(other.worker_)) {}

VoiceEngine& VoiceEngine::operator=(VoiceEngine&& other) noexcept {
  if (this != &other) {
    // The old thread has to be joined first, since assigning over a joinable std::thread ends the
    // process.
    stop();
    shared_ = std::move(other.shared_);
    channels_ = std::move(other.channels_);
    worker_ = std::move(other.worker_);
  }
  return *this;
}

VoiceEngine::~VoiceEngine() { stop(); }

VoiceEngine VoiceEngine::start(const std::filesystem::path& models, const corvelin::voice::VoiceSyncTuning& tuning,
                               std::optional<PrompterScript> script, std::optional<std::int64_t> word) {
  // The folder is captured by value, because the loader runs later on the worker's thread.
  RecogniserLoader load = [models]() -> Result<std::unique_ptr<VoiceRecogniser>, std::string> {
    auto model = ParakeetLiveModel::load(models, kModelThreads);
    if (!model) return unexpected(model.error().text());
    return std::unique_ptr<VoiceRecogniser>(
        std::make_unique<LiveRecogniser>(std::make_unique<ParakeetLiveModel>(std::move(*model))));
  };
  return start_with(std::move(load), tuning, std::move(script), word);
}

VoiceEngine VoiceEngine::start_with(RecogniserLoader load, const corvelin::voice::VoiceSyncTuning& tuning,
                                    std::optional<PrompterScript> script, std::optional<std::int64_t> word) {
  VoiceEngine engine;
  auto [command_sender, command_receiver] = make_unbounded_channel<VoiceCommand>();
  auto [audio_sender, audio_receiver] = make_bounded_channel<AudioBuffer>(kAudioQueue);
  engine.channels_ = std::make_unique<Channels>(
      Channels{std::move(command_sender), std::make_shared<ChannelSender<AudioBuffer>>(std::move(audio_sender))});
  try {
    // The closure owns the receivers and a share of the state and never refers to the engine
    // itself, which can therefore be moved while the worker runs.
    engine.worker_ =
        std::thread([shared = engine.shared_, start = WorkerStart{std::move(load), tuning, std::move(script), word},
                     commands = std::move(command_receiver), audio = std::move(audio_receiver)]() mutable {
          name_this_thread("corvelin voice follow");
          run_worker(*shared, std::move(start), std::move(commands), std::move(audio));
        });
  } catch (const std::system_error& failure) {
    // A thread that can't be created becomes an error status instead of an exception. The caller
    // still gets an engine, and stopping it finds nothing to join.
    std::lock_guard lock(engine.shared_->status_mutex);
    engine.shared_->status.state = VoiceSyncState::error;
    engine.shared_->status.error = fmt::format("The voice follow couldn't start: {}.", failure.what());
  }
  return engine;
}

corvelin::record::SoundTap VoiceEngine::tap() const {
  if (!channels_) return nullptr;
  // Captures the queue's sender and the shared state rather than the engine, so the tap stays
  // usable after the engine was moved or destroyed.
  return std::make_shared<const std::function<void(std::span<const float>, Time)>>(
      [audio = channels_->audio, shared = shared_](std::span<const float> samples, Time) {
        // The samples are copied into a buffer of their own, since the worker reads them after
        // this call has returned.
        if (audio->try_send(AudioBuffer(samples.begin(), samples.end())) == Sent::full) {
          shared->dropped.fetch_add(1, std::memory_order_relaxed);
        }
      });
}

VoiceStatus VoiceEngine::status() const {
  // An engine that was moved from reports the default status, whose state is preparing.
  if (!shared_) return {};
  std::lock_guard lock(shared_->status_mutex);
  VoiceStatus status = shared_->status;
  // Read afresh, because the published copy holds the count from the worker's last turn.
  status.dropped = shared_->dropped.load(std::memory_order_relaxed);
  return status;
}

void VoiceEngine::command(VoiceCommand command) const {
  if (channels_) (void)channels_->commands.send(std::move(command));
}

void VoiceEngine::set_link(std::optional<corvelin::prompter::LinkSender> link) {
  if (!shared_) return;
  std::lock_guard lock(shared_->link_mutex);
  shared_->link = std::move(link);
}

// The flag is read between turns, so a stop during loading waits until the loader returns. A
// second call does nothing, as the thread is no longer joinable.
void VoiceEngine::stop() {
  if (shared_) shared_->stop.store(true, std::memory_order_release);
  if (worker_.joinable()) worker_.join();
}

std::filesystem::path models_folder() { return ParakeetModels::standard_folder(); }

// The order matters: the remembered checks go in before is_installed runs, so that unchanged files
// needn't be hashed again, and the checks to remember are collected after it.
std::pair<bool, std::vector<ModelCheck>> model_installed(const std::vector<ModelCheck>& remembered) {
  const ParakeetModels store = ParakeetModels::standard();
  std::vector<CheckedModelFile> checks;
  checks.reserve(remembered.size());
  for (const ModelCheck& check : remembered) checks.push_back({check.path, check.sha256, check.size, check.modified});
  const std::size_t trusted = store.trust_checked(checks);
  const auto began = std::chrono::steady_clock::now();
  const bool installed = store.is_installed();
  fmt::print(stderr, "corvelin-app: voice follow: model check {:.2f} s ({} of {} files remembered unchanged)\n",
             seconds_since(began), trusted, store.files().size());
  std::vector<ModelCheck> verified;
  for (const CheckedModelFile& file : store.checked_files()) {
    verified.push_back(ModelCheck{file.path, file.sha256, file.size, file.modified});
  }
  return {installed, std::move(verified)};
}

void append_trace_line(const char* path, std::string_view line) {
  // Opened anew for each line and closed on return. O_APPEND puts each write at the file's current
  // end, and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  FileDescriptor file(::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (file.get() < 0) return;
  // Line and line feed are joined first, so they are handed over as one buffer.
  std::string bytes(line);
  bytes.push_back('\n');
  (void)write_all(file.get(), bytes);
}

void trace(std::string_view line) {
  const char* path = std::getenv("CORVELIN_VOICE_TRACE");
  // An empty value counts as unset.
  if (path == nullptr || *path == 0) return;
  append_trace_line(path, line);
}

std::string_view state_text(VoiceSyncState state) {
  // Without a default case, compilers can warn about a state that has no text; the return after
  // the switch covers values outside the enumeration.
  switch (state) {
    case VoiceSyncState::off: return "Off";
    case VoiceSyncState::preparing: return "Loading on-device model";
    case VoiceSyncState::ready: return "Ready";
    case VoiceSyncState::listening: return "Listening";
    case VoiceSyncState::tracking: return "Tracking";
    case VoiceSyncState::holding: return "Holding position";
    case VoiceSyncState::lost: return "Position lost — scanning to re-acquire";
    case VoiceSyncState::error: return "Needs attention";
  }
  return "Off";
}

VoiceSyncState VoiceUi::state() const {
  if (!on) return VoiceSyncState::off;
  // Without an engine, a missing model and one not yet checked both show as preparing.
  if (!engine) return model == VoiceModel::installed ? VoiceSyncState::ready : VoiceSyncState::preparing;
  return engine->status().state;
}

std::string VoiceUi::status_text() const {
  using Downloading = transcript::model_download::ModelPrompt::Downloading;
  // Tested before the switch, so a running download shows even while voice follow is off.
  if (std::holds_alternative<Downloading>(model_prompt.stage)) return "Downloading voice model";
  if (!on) return "Off";
  // Tested before the engine, so the text asks for the model whatever state an engine reports.
  if (model != VoiceModel::installed) return "Needs the speech model";
  if (!engine) return "Ready";
  return std::string(state_text(engine->status().state));
}

std::optional<std::string> VoiceUi::error() const {
  if (!engine) return std::nullopt;
  return engine->status().error;
}

}  // namespace corvelin::app::prompter

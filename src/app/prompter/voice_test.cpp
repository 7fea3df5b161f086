/*
 * Drives VoiceEngine from outside, mostly with a scripted recogniser in place of the speech model.
 * A test queues word batches in a shared Script, feeds sound through the engine's tap or sends
 * commands, then polls status() with wait_until, because loading and recognition go on while the
 * test runs. Sound that has to be heard must be fed after status reports loaded. The last two
 * tests start no engine and cover the status texts and the check for an installed model.
 */
#include "app/prompter/voice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "app/library/settings.h"
#include "app/prompter/testing/scratch.h"

namespace corvelin::app::prompter {
namespace {

namespace fs = std::filesystem;
using corvelin::prompter::VoiceSyncState;

using testing::Scratch;
using testing::wait_until;

// What the scripted recogniser was given and when it may load.
struct Script {
  // Guards the fields below, which the test, the loader and the recogniser share; also the mutex
  // that `changed` waits with.
  std::mutex mutex;
  std::condition_variable changed;
  // A test that starts with false must set it true under the mutex and then notify, or the loader
  // goes on waiting.
  bool may_load = true;
  std::uint64_t pushed = 0;                          // samples
  std::vector<std::vector<LiveSpeechWord>> batches;  // handed out one a push, first to last
};

// A recogniser that hands out scripted words, one batch for each chunk pushed.
class ScriptedRecogniser final : public VoiceRecogniser {
 public:
  explicit ScriptedRecogniser(std::shared_ptr<Script> script) : script_(std::move(script)) {}
  // Counts the samples before looking for a batch, so sound pushed after the last batch still
  // shows in pushed(). A call uses up one batch whatever the chunk's length.
  std::vector<LiveSpeechWord> push(std::span<const float> chunk, bool) override {
    std::lock_guard lock(script_->mutex);
    script_->pushed += chunk.size();
    if (script_->batches.empty()) return {};
    std::vector<LiveSpeechWord> words = std::move(script_->batches.front());
    script_->batches.erase(script_->batches.begin());
    return words;
  }
  std::uint64_t pushed() const override {
    std::lock_guard lock(script_->mutex);
    return script_->pushed;
  }
  std::vector<LiveSpeech::Run>& runs() override { return runs_; }

 private:
  std::shared_ptr<Script> script_;
  std::vector<LiveSpeech::Run> runs_;
};

// The loader shares ownership of the Script, and each call makes a new recogniser over the same
// one, so leftover batches and the sample count carry over between engines given one Script.
RecogniserLoader scripted(std::shared_ptr<Script> script) {
  return [script]() -> Result<std::unique_ptr<VoiceRecogniser>, std::string> {
    std::unique_lock lock(script->mutex);
    // Waiting releases the mutex, which lets the test change may_load. The predicate covers a
    // wake-up without a change and a flag that was true before the wait began.
    script->changed.wait(lock, [&] { return script->may_load; });
    return std::unique_ptr<VoiceRecogniser>(std::make_unique<ScriptedRecogniser>(script));
  };
}

const PrompterScript kScript{"s1", {"the quick brown fox jumps over the lazy dog", "and then it rests"}};
const corvelin::voice::VoiceSyncTuning kTuning{0.5, 0.45, true, false, false};

// One 48 kHz stereo buffer of 40 ms: one 16 kHz chunk.
std::vector<float> buffer(float level = 0.1f) { return std::vector<float>(48 * 40 * 2, level); }

// Calls the tap on the test's own thread with a default time; what the engine makes of the sound
// shows later in status().
void feed(const corvelin::record::SoundTap& tap, const std::vector<float>& samples) { (*tap)(samples, Time{}); }

// Keeps the trace variable unset around each test, so one from the environment or an earlier test
// can't turn tracing on. TearDown also runs after a failed ASSERT, which the test that sets the
// variable relies on.
class VoiceEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("CORVELIN_VOICE_TRACE"); }
  void TearDown() override { ::unsetenv("CORVELIN_VOICE_TRACE"); }
};

TEST_F(VoiceEngineTest, AMissingModelIsAnErrorThatNeedsAttention) {
  Scratch scratch;
  VoiceUi ui;
  ui.on = true;
  EXPECT_EQ(ui.status_text(), "Needs the speech model");
  EXPECT_EQ(ui.state(), VoiceSyncState::preparing);
  ui.model = VoiceModel::installed;
  EXPECT_EQ(ui.status_text(), "Ready");
  EXPECT_EQ(ui.state(), VoiceSyncState::ready);
  EXPECT_FALSE(ui.error());

  fs::create_directories(scratch.path / "garbage");
  std::ofstream(scratch.path / "garbage" / "encoder-model.onnx") << "not a model";
  // One folder doesn't exist and the other holds a file that isn't a model; both have to end in an
  // error with the same opening words.
  for (const fs::path& folder : {scratch.path / "missing", scratch.path / "garbage"}) {
    SCOPED_TRACE(folder.string());
    ui.engine = VoiceEngine::start(folder, kTuning, kScript, std::nullopt);
    ASSERT_TRUE(wait_until([&] { return ui.engine->status().state == VoiceSyncState::error; }));
    ASSERT_TRUE(ui.error());
    // rfind from position 0 tests the prefix alone, leaving the rest of the message free to vary
    // with the cause.
    EXPECT_EQ(ui.error()->rfind("The speech model didn't load: ", 0), 0u) << *ui.error();
    EXPECT_EQ(ui.status_text(), "Needs attention");
    EXPECT_FALSE(ui.engine->status().loaded);
    // Its channels have closed: sound and commands go nowhere, and nothing blocks.
    feed(ui.engine->tap(), buffer());
    ui.engine->command({VoiceCommand::Manual{3}});
  }
  // The failed engine is still held here, so being off has to win over its error.
  ui.on = false;
  EXPECT_EQ(ui.status_text(), "Off");
  EXPECT_EQ(ui.state(), VoiceSyncState::off);
}

TEST_F(VoiceEngineTest, SoundFromBeforeTheModelLoadedIsDroppedAndAFullQueueCounts) {
  auto script = std::make_shared<Script>();
  script->may_load = false;
  VoiceEngine engine = VoiceEngine::start_with(scripted(script), kTuning, kScript, std::nullopt);
  EXPECT_EQ(engine.status().state, VoiceSyncState::preparing);
  const corvelin::record::SoundTap tap = engine.tap();
  // The loader is still blocked, so nothing drains the queue: it takes 400 buffers and the
  // remaining 3 are counted as dropped.
  for (int i = 0; i < 403; ++i) feed(tap, buffer());
  EXPECT_EQ(engine.status().dropped, 3u);
  {
    std::lock_guard lock(script->mutex);
    script->may_load = true;
  }
  script->changed.notify_all();
  ASSERT_TRUE(wait_until([&] { return engine.status().loaded; }));
  EXPECT_EQ(engine.status().state, VoiceSyncState::listening);

  feed(tap, {});                                   // no samples at all
  feed(tap, buffer());                             // one chunk after the model was ready
  feed(tap, std::vector<float>(1'000'000, 0.0f));  // a very long buffer
  // The single chunk is 0.04 s, so passing 10 s shows that the long buffer, 500,000 stereo frames
  // or about 10.4 s, has been taken in.
  ASSERT_TRUE(wait_until([&] { return engine.status().audio_seconds > 10; }));
  // Declared after the engine, so it is released before the engine's destructor runs and can't
  // hold up a recogniser that needs the mutex.
  std::lock_guard lock(script->mutex);
  // One chunk, then the long buffer's 166,666 samples at 16 kHz less what waits for a whole chunk; the 400
  // buffers queued while loading would have added 256,000 more.
  EXPECT_GT(script->pushed, 640u + 166'000u);
  EXPECT_LE(script->pushed, 640u + 166'667u) << "the buffers queued while loading reached the recogniser";
}

TEST_F(VoiceEngineTest, TargetsAreHandledOnceEachAndManualMovesNeedNoSound) {
  Scratch scratch;
  const fs::path trace_file = scratch.path / "trace.log";
  ::setenv("CORVELIN_VOICE_TRACE", trace_file.c_str(), 1);
  auto script = std::make_shared<Script>();
  // One batch of three words: a single 40 ms chunk brings them all, though their times reach 0.80
  // s.
  script->batches = {{{"the", 0.00, 0.20}, {"quick", 0.25, 0.50}, {"brown", 0.55, 0.80}}};
  VoiceEngine engine = VoiceEngine::start_with(scripted(script), kTuning, kScript, std::nullopt);
  ASSERT_TRUE(wait_until([&] { return engine.status().loaded; }));

  // Heard words move the target.
  feed(engine.tap(), buffer());
  ASSERT_TRUE(wait_until([&] { return engine.status().heard == 3; }));
  VoiceStatus status = engine.status();
  EXPECT_EQ(status.recent, (std::vector<std::string>{"the", "quick", "brown"}));
  EXPECT_EQ(status.latencies.size(), 3u);
  ASSERT_TRUE(status.target);
  // The three words came in one batch and count as one new target, not three.
  EXPECT_EQ(status.targets, 1u);

  // A move by hand with no sound at all is handled in its turn; the same move again sends nothing new.
  engine.command({VoiceCommand::Manual{6}});
  ASSERT_TRUE(wait_until([&] { return engine.status().targets == 2; }));
  ASSERT_TRUE(engine.status().target);
  EXPECT_EQ(engine.status().target->spoken, 6u);
  engine.command({VoiceCommand::Manual{6}});
  engine.command({VoiceCommand::Tuning{kTuning, std::nullopt}});
  // There is no change to poll for when nothing should happen, so the engine gets 100 ms in which
  // a wrong extra target would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(engine.status().targets, 2u);

  // The script taken away: the target disappears, which is handled once.
  engine.command({VoiceCommand::Script{std::nullopt, std::nullopt}});
  ASSERT_TRUE(wait_until([&] { return engine.status().targets == 3; }));
  EXPECT_FALSE(engine.status().target);
  engine.command({VoiceCommand::Script{std::nullopt, std::nullopt}});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Stopping first means the trace is complete when it is read below; status() stays readable
  // afterwards.
  engine.stop();
  EXPECT_EQ(engine.status().targets, 3u);

  std::ifstream in(trace_file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One line for the heard batch and one for each of the three targets; the repeated commands
  // leave none.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(
      lines[0].find(
          R"( heard audio=0.040 [("the", 0.000, 0.200), ("quick", 0.250, 0.500), ("brown", 0.550, 0.800)] state=)"),
      std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find(" target "), std::string::npos) << lines[1];
  // The audio time stays at 0.040 here and in the next line, as no sound was fed after the first
  // chunk.
  EXPECT_NE(lines[2].find("/6 audio=0.040"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find(" target - audio=0.040"), std::string::npos) << lines[3];
}

TEST_F(VoiceEngineTest, WithoutTheTraceVariableNoFileIsTouched) {
  Scratch scratch;
  const fs::path cwd = fs::current_path();
  // A trace file opened under a relative path would land in the scratch folder, where the closing
  // check would find it.
  fs::current_path(scratch.path);
  auto script = std::make_shared<Script>();
  script->batches = {{{"the", 0.0, 0.2}}};
  {
    VoiceEngine engine = VoiceEngine::start_with(scripted(script), kTuning, kScript, std::nullopt);
    // Depending on timing, this buffer is dropped during loading or takes the single batch. The
    // one fed after loading then takes that batch or gets no words, so heard ends at 1 either way.
    feed(engine.tap(), buffer());
    ASSERT_TRUE(wait_until([&] { return engine.status().loaded; }));
    feed(engine.tap(), buffer());
    ASSERT_TRUE(wait_until([&] { return engine.status().heard == 1; }));
    // Calls the trace function directly, so the check covers it apart from the engine's own use.
    trace("a line");
  }
  // The engine's scope has closed, so nothing it writes can come after the check below.
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(scratch.path));
}

TEST_F(VoiceEngineTest, StopEndsTheWorkerPromptlyAndReplacingAnEngineStopsTheOldOne) {
  auto script = std::make_shared<Script>();
  std::optional<VoiceEngine> engine = VoiceEngine::start_with(scripted(script), kTuning, kScript, 4);
  ASSERT_TRUE(wait_until([&] { return engine->status().loaded; }));
  // This copy of the tap outlives the engine it came from, which the next assignment replaces.
  const corvelin::record::SoundTap old_tap = engine->tap();
  engine = VoiceEngine::start_with(scripted(script), kTuning, std::nullopt, std::nullopt);
  feed(old_tap, buffer());  // the old worker is gone: discarded, not counted
  EXPECT_EQ(engine->status().dropped, 0u);
  const auto before = std::chrono::steady_clock::now();
  engine->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  engine->command({VoiceCommand::Manual{1}});  // after the end: ignored
}

TEST(VoiceFollowTexts, StatesAndTheirTexts) {
  struct Case {
    VoiceSyncState state;
    const char* text;
  } cases[] = {{VoiceSyncState::off, "Off"},
               {VoiceSyncState::preparing, "Loading on-device model"},
               {VoiceSyncState::ready, "Ready"},
               {VoiceSyncState::listening, "Listening"},
               {VoiceSyncState::tracking, "Tracking"},
               {VoiceSyncState::holding, "Holding position"},
               {VoiceSyncState::lost, "Position lost — scanning to re-acquire"},
               {VoiceSyncState::error, "Needs attention"}};
  for (const Case& c : cases) EXPECT_EQ(state_text(c.state), c.text);

  VoiceUi ui;
  // No engine is started and no other field is set: the Downloading stage alone gives the text.
  ui.model_prompt.stage = transcript::model_download::ModelPrompt::Downloading{};
  EXPECT_EQ(ui.status_text(), "Downloading voice model");
}

TEST(VoiceFollowModel, AFolderWithoutTheModelIsNotInstalled) {
  Scratch scratch;
  ::setenv("CORVELIN_SPEECH_MODELS", scratch.path.c_str(), 1);
  EXPECT_EQ(models_folder(), scratch.path);
  std::ofstream(scratch.path / "vocab.txt") << "garbage";
  // A remembered entry for the one file present must not make the model count as installed: the
  // message reports 0 of 4 files and no check is returned.
  const std::vector<ModelCheck> remembered = {{scratch.path / "vocab.txt", std::string(64, '0'), 7, 1.0}};
  ::testing::internal::CaptureStderr();
  // The outcome of the check also goes to stderr, hence the capture around the call.
  const auto [installed, checked] = model_installed(remembered);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::unsetenv("CORVELIN_SPEECH_MODELS");
  EXPECT_FALSE(installed);
  EXPECT_TRUE(checked.empty());
  EXPECT_NE(said.find("corvelin-app: voice follow: model check "), std::string::npos) << said;
  EXPECT_NE(said.find("(0 of 4 files remembered unchanged)"), std::string::npos) << said;
}

}  // namespace
}  // namespace corvelin::app::prompter

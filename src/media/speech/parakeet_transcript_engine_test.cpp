#include "media/speech/parakeet_transcript_engine.h"

#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/model_store.h"
#include "media/jobs/testing/recording_job_context.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/sound/files/create_file.h"
#include "media/speech/parakeet/runner.h"
#include "media/speech/parakeet/testing/stand_in_model.h"
#include "media/speech/speech_windows.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using av::audio::AudioChunk;
using av::audio::AudioError;
using av::audio::MediaTime;
using av::audio::StreamItem;
using testing::RecordingJobContext;
using testing_support::JointChoice;
using testing_support::ScratchFolder;
using testing_support::StandInModel;
using testing_support::talking_model;

// A double, because it turns seconds into sample counts and back, and the requested rate is
// compared with it.
constexpr double kEngineRate = 16000;

// Silence with noise at 0.6 over each (start, end) second range: speech, as far as the stand-in model can tell.
std::vector<float> silence_with_bursts(double seconds, const std::vector<std::pair<double, double>>& bursts) {
  // Rounded, so that a product just under a whole number doesn't lose a sample: 0.099 s gives
  // 1584.
  std::vector<float> samples(static_cast<std::size_t>(std::llround(seconds * kEngineRate)), 0.0f);
  // The fixed seed gives the same noise on every run, so the words and their times repeat. The
  // state runs on from one burst to the next and isn't reset between them.
  std::uint32_t state = 777;
  for (const auto& [from, to] : bursts) {
    // The end is exclusive: {0.5, 1.0} fills samples 8000 to 15999. A burst must end within
    // `seconds`, as samples are written by index.
    for (auto i = static_cast<std::size_t>(from * kEngineRate); i < static_cast<std::size_t>(to * kEngineRate); ++i) {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits over 2^24 give a value from 0 up to just under 1, which a float holds
      // exactly; the low bits of such a generator repeat too soon to use. Centred and scaled, the
      // noise runs from -0.3 to about 0.3, so 0.6 is its full swing and not its peak.
      samples[i] = 0.6f * (static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f);
    }
  }
  return samples;
}

// Says "he" at every frame, loud or not.
StandInModel chattering_model() {
  StandInModel model;
  // All eight entries are equal, so it makes no difference which one is looked up.
  model.table = std::vector<JointChoice>(8, JointChoice{0, 1});
  return model;
}

// What the scripted sound was asked and how often it was closed.
struct SoundLog {
  int opened = 0;
  int closed = 0;
  // Stays empty until a stream is opened, since asking for the file's facts doesn't set it. A
  // later opening would replace it.
  std::optional<av::audio::ReadRequest> request;
};

// Plays its items in order, errors included, since a failure is just another item in the queue.
// The log is shared because the stream belongs to whoever opened it, while the test reads the
// counts after the engine has returned.
class LoggedSoundStream final : public av::audio::AudioStream {
 public:
  LoggedSoundStream(std::deque<StreamItem> items, std::shared_ptr<SoundLog> log)
      : items_(std::move(items)), log_(std::move(log)) {}
  StreamItem next() override {
    // Asking again after the end gives the end again, and so does asking after cancel(), which
    // empties the queue.
    if (items_.empty()) return av::audio::EndOfStream{};
    StreamItem item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  void cancel() override {
    // Counts each call rather than noting that one came, so an expected 1 also rules out closing
    // twice.
    ++log_->closed;
    items_.clear();
  }

 private:
  std::deque<StreamItem> items_;
  std::shared_ptr<SoundLog> log_;
};

// Mono 16 kHz sound promising `duration` seconds and delivering `items`; or an opening failure.
av::audio::SoundBackend logged_sound(std::shared_ptr<SoundLog> log, double duration, std::vector<StreamItem> items,
                                     std::optional<AudioError> failure = std::nullopt) {
  // The first function answers for the file's facts and the second opens the stream. Both capture
  // by copy, so the backend can outlive this call, while the copied pointer still leads to the
  // test's own log.
  return av::audio::SoundBackend{
      [=](const fs::path&) -> Result<av::audio::SoundFileFacts, AudioError> {
        // A scripted failure comes from the facts and not from the opening, so `opened` stays 0
        // when the caller stops there.
        if (failure) return unexpected(*failure);
        return av::audio::SoundFileFacts{kEngineRate, 1, duration};
      },
      [=](const fs::path&,
          const av::audio::ReadRequest& request) -> Result<std::unique_ptr<av::audio::AudioStream>, AudioError> {
        ++log->opened;
        log->request = request;
        // The items are copied for each opening, so a second stream would play from the start and
        // not from where the first one stopped.
        return std::unique_ptr<av::audio::AudioStream>(
            std::make_unique<LoggedSoundStream>(std::deque<StreamItem>(items.begin(), items.end()), log));
      }};
}

// The samples in chunks of a second, timed from `from` seconds in microseconds.
std::vector<StreamItem> second_chunks(const std::vector<float>& samples, double from = 0) {
  std::vector<StreamItem> items;
  const auto per_chunk = static_cast<std::size_t>(kEngineRate);
  for (std::size_t at = 0; at < samples.size(); at += per_chunk) {
    // The last chunk holds what is left: 0.2 s of sound makes one chunk of 3200 samples, and no
    // samples make no chunks.
    const std::size_t count = std::min(per_chunk, samples.size() - at);
    const double seconds = from + static_cast<double>(at) / kEngineRate;
    // The time is that of the chunk's first sample: the second chunk starts at sample 16000, so it
    // carries 1,000,000 over a timescale of 1,000,000. The sound is mono, so `count` serves as the
    // number of frames too.
    items.push_back(AudioChunk{std::vector<float>(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                                  samples.begin() + static_cast<std::ptrdiff_t>(at + count)),
                               MediaTime{std::llround(seconds * 1e6), 1'000'000, true}, count});
  }
  return items;
}

// A job context that records what it is told and cancels the job at its `cancel_at`-th checkpoint.
class WindowJobContext final : public JobContext {
 public:
  // Without `cancel_at` the job is never cancelled and checkpoints are only counted.
  explicit WindowJobContext(std::optional<int> cancel_at = std::nullopt) : cancel_at_(cancel_at) {}
  Result<void, MediaError> check_cancellation() override {
    if (cancelled_) return unexpected(cancellation_error());
    return {};
  }
  void progress(double fraction) override { fractions.push_back(fraction); }
  // Goes into both lists, so `fractions` keeps plain and worded progress in the order they came.
  void progress_message(double fraction, std::string message) override {
    fractions.push_back(fraction);
    messages.push_back(std::move(message));
  }
  void note(std::string text) override { messages.push_back(std::move(text)); }
  Result<void, MediaError> checkpoint() override {
    ++checkpoints;
    // The flag is set before the check below, so the checkpoint that reaches the count is itself
    // refused: with 2, the first passes and the second fails. The flag stays set, so later checks
    // fail as well.
    if (cancel_at_ && checkpoints >= *cancel_at_) cancelled_ = true;
    return check_cancellation();
  }
  void acquire_encoder() override {}

  int checkpoints = 0;
  std::vector<double> fractions;
  std::vector<std::string> messages;

 private:
  std::optional<int> cancel_at_;
  bool cancelled_ = false;
};

// A runner that records its calls and answers scripted tokens or a failure.
class ScriptedRunner final : public SpeechRunner {
 public:
  // The answer is the same for whatever sound is passed in, so the words a test gets depend only
  // on these tokens and on the snapping.
  explicit ScriptedRunner(Result<std::vector<TimedToken>, std::string> answer) : answer_(std::move(answer)) {}
  Result<std::vector<TimedToken>, std::string> transcribe(std::span<const float> samples, std::uint32_t sample_rate,
                                                          std::uint32_t channels) override {
    // Recorded before answering, so failed calls count too. Only the size is kept, as the span
    // doesn't own its samples.
    calls.push_back({samples.size(), sample_rate, channels});
    return answer_;
  }
  struct Call {
    std::size_t samples;
    std::uint32_t rate, channels;
    friend bool operator==(const Call&, const Call&) = default;
  };
  std::vector<Call> calls;

 private:
  Result<std::vector<TimedToken>, std::string> answer_;
};

class ParakeetTranscriptEngineTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test's body from running, so no engine tries to load a model
  // without the runtime.
  void SetUp() override { ASSERT_TRUE(onnx::loaded_runtime()); }

  // A store over the stand-in model written to `folder`, its table holding the files' own digests, and a fetch
  // that counts its calls and fails.
  ParakeetModels store(const fs::path& folder, const StandInModel& model) {
    // The files have to be written first: store_over takes their digests from the disk.
    testing_support::write_stand_in_model(folder, model);
    return store_over(folder);
  }
  ParakeetModels store_over(const fs::path& folder) {
    std::vector<ParakeetModelFile> table;
    for (const char* name : {ParakeetRunner::kEncoderFile, ParakeetRunner::kJointFile, ParakeetRunner::kVocabularyFile,
                             ParakeetRunner::kConfigFile}) {
      const auto digest = RVMModelStore::checksum(folder / name);
      // A file that isn't there has no digest; the filler keeps its row in the table, so the store
      // still knows the file is wanted.
      table.push_back({name, digest ? *digest : std::string(64, '0')});
    }
    // The fetch holds the fixture's `this`, so the engine and its store must not outlive the
    // fixture; the tests keep their engines as locals.
    auto fetch = std::make_shared<const ParakeetModels::Fetch>(
        [this](const std::string&, net::DownloadWatch&) -> Result<fs::path, MediaError> {
          ++fetches_;
          return unexpected(MediaError::failed("offline"));
        });
    return ParakeetModels(folder, "https://models.example/v2", table, fetch);
  }

  // The words' texts and start seconds.
  static std::vector<std::pair<std::string, double>> spoken(const Transcript& transcript) {
    std::vector<std::pair<std::string, double>> out;
    for (const TranscriptWord& word : transcript.words) out.emplace_back(word.text, word.start.seconds());
    return out;
  }

  ScratchFolder scratch_{"parakeet-engine"};
  int fetches_ = 0;
};

TEST_F(ParakeetTranscriptEngineTest, OnlyEnglishIsTranscribedAndOtherLanguagesAreRefusedBeforeAnyWork) {
  struct Case {
    std::string language;
    bool english;
  };
  // The part before "-", "_" or "@" has to be exactly "en" in either case, so "eng" and " en" are
  // refused. The entry with a zero byte is built with its length of 4, because a comparison that
  // stopped at the zero would take it for "en".
  const std::vector<Case> cases = {
      {"en", true},
      {"EN-gb", true},
      {"en_US", true},
      {"en@x", true},
      {"eN", true},
      {"eng", false},
      {"e", false},
      {"", false},
      {"fr-FR", false},
      {" en", false},
      {"én-US", false},
      {"\xff\xfe", false},
      {std::string("en\0x", 4), false},
      {"-en", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    // The counter belongs to the fixture and would otherwise add up over the cases.
    fetches_ = 0;
    const auto log = std::make_shared<SoundLog>();
    // The model is missing and can't be fetched: English gets as far as asking for it.
    ParakeetTranscriptEngine engine(store_over(scratch_ / "empty"), logged_sound(log, 1, {}));
    RecordingJobContext context;
    const auto transcript = engine.transcribe("/media/take.wav", c.language, context, std::nullopt);
    ASSERT_FALSE(transcript);
    if (c.english) {
      // All the model's files are missing, yet one fetch is expected: the first failure ends the
      // call.
      EXPECT_EQ(fetches_, 1);
      EXPECT_NE(transcript.error().text().find("getting it failed: offline"), std::string::npos)
          << transcript.error().text();
    } else {
      EXPECT_EQ(transcript.error(), MediaError::not_applicable("Parakeet transcribes English; " + c.language +
                                                               " needs another engine, which isn't in this build"));
      EXPECT_EQ(fetches_, 0);
      EXPECT_TRUE(context.untouched());
    }
    // Holds for English too: the model is sought before the sound is opened, so a failed fetch
    // leaves the media alone.
    EXPECT_EQ(log->opened, 0);
  }
}

TEST_F(ParakeetTranscriptEngineTest, LanguageTags) {
  // The cut is at the first "@", so "a_b@c_d@e" gives "a-b", and a language that begins with "@"
  // gives an empty tag. Other characters pass through, accented ones included.
  const std::pair<std::string, std::string> cases[] = {
      {"en_US@calendar=gregorian", "en-US"}, {"en-GB", "en-GB"}, {"en", "en"},         {"", ""},
      {"zh_Hant_TW", "zh-Hant-TW"},          {"@x", ""},         {"a_b@c_d@e", "a-b"}, {"é_ü", "é-ü"},
  };
  for (const auto& [language, tag] : cases) EXPECT_EQ(ParakeetTranscriptEngine::bcp47(language), tag) << language;
}

TEST_F(ParakeetTranscriptEngineTest, WindowWords) {
  const std::vector<TimedToken> greeting = {
      {"\u2581he", 0.30f, 0.40f}, {"llo", 0.40f, 0.45f}, {"<blank>", 0.45f, 0.5f}, {"\u2581there", 0.6f, 0.8f}};
  // Speech from 0.5 s: "hello" starts in the silence before it and moves to the frame reaching it.
  const SpeechWindow window{silence_with_bursts(1, {{0.5, 1.0}}), 32'000};
  struct Case {
    std::string what;
    double offset;
    std::vector<std::pair<std::string, double>> words;
  };
  // With an offset of 1.5 the window begins at 1.5 + 2 = 3.5 s. "hello" moves from 0.30 to 0.49,
  // 10 ms before the burst, while "there" at 0.6 is already inside it and stays. An infinite
  // offset swallows the window's own 2 s as well, so the words land at 0.49 and not at 2.49.
  const std::vector<Case> cases = {
      {"placed at the offset and the window's start, snapped onto the onset",
       1.5,
       {{"hello", 3.5 + 0.49}, {"there", 3.5 + 0.6}}},
      {"an offset that is not finite places the words at 0",
       std::numeric_limits<double>::infinity(),
       {{"hello", 0.49}, {"there", 0.6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRunner runner(greeting);
    const auto words = ParakeetTranscriptEngine::window_words(runner, window, c.offset);
    ASSERT_TRUE(words) << words.error().text();
    std::vector<std::pair<std::string, double>> got;
    for (const TranscriptWord& word : *words) got.emplace_back(word.text, word.start.seconds());
    ASSERT_EQ(got.size(), c.words.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.words[i].first);
      // The expected times fall on the 1/48000 s grid (0.49 s is 23,520 steps), so only
      // floating-point error has to be allowed for.
      EXPECT_NEAR(got[i].second, c.words[i].second, 1e-9);
    }
    EXPECT_EQ(runner.calls, (std::vector<ScriptedRunner::Call>{{16000, 16000, 1}}));
  }

  // Under 0.1 s the model is not asked; from 0.1 s it is.
  for (const auto& [samples, calls] : {std::pair<std::size_t, std::size_t>{0, 0}, {1599, 0}, {1600, 1}}) {
    ScriptedRunner runner(greeting);
    const auto words = ParakeetTranscriptEngine::window_words(runner, {std::vector<float>(samples, 0.1f), 0}, 0);
    ASSERT_TRUE(words);
    EXPECT_EQ(runner.calls.size(), calls) << samples;
    EXPECT_EQ(words->empty(), calls == 0) << samples;
  }

  ScriptedRunner failing(unexpected(std::string("the encoder ran out of memory")));
  EXPECT_EQ(ParakeetTranscriptEngine::window_words(failing, window, 0).error(),
            MediaError::failed("Parakeet failed: the encoder ran out of memory"));
}

// A real file read through the platform's reader, from 2.5 s on: the burst at 1 s lies outside the range, and the
// words of the one at 4 s are placed on the file's timeline.
TEST_F(ParakeetTranscriptEngineTest, TranscribesARangeOfAFileOnTheFilesTimeline) {
  const fs::path wav = scratch_ / "take.wav";
  {
    // The inner scope destroys the writer before the engine opens the file, and finish() has
    // completed the file by then.
    auto writer = av::audio::create_file(wav, av::audio::FileSampleFormat::Float32, 1, kEngineRate);
    ASSERT_TRUE(writer) << writer.error();
    ASSERT_TRUE((*writer)->write(silence_with_bursts(6, {{1.0, 1.4}, {4.0, 4.4}})));
    ASSERT_TRUE((*writer)->finish());
  }
  ParakeetTranscriptEngine engine(store(scratch_ / "model", talking_model()));
  EXPECT_EQ(engine.id(), "parakeet-tdt-0.6b-v2-int8");
  WindowJobContext context;
  // The range is a start and a length, so it runs from 2.5 s to 6 s, the end of the file.
  const auto transcript =
      engine.transcribe(wav, "en_US@rg=gbzzzz", context, TimeRange{Time::from_seconds(2.5), Time::from_seconds(3.5)});
  ASSERT_TRUE(transcript) << transcript.error().text();
  EXPECT_EQ(transcript->language, "en-US");
  EXPECT_EQ(transcript->engine, "parakeet-tdt-0.6b-v2-int8");
  const auto words = spoken(*transcript);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].first, "hello");
  EXPECT_EQ(words[1].first, "world");
  // The burst lies 1.5 s into the range, so words left on the range's own clock would start near
  // 1.5 and fail here.
  EXPECT_GE(words[0].second, 3.9);
  EXPECT_LE(words[0].second, 4.1);
  EXPECT_LT(words[0].second, words[1].second);
  for (const TranscriptWord& word : transcript->words) {
    EXPECT_LE(word.start, word.end);
    EXPECT_EQ(word.start.flicks % Time::per_sample_48k, 0);
    EXPECT_EQ(word.confidence, std::nullopt);
    EXPECT_EQ(word.heard, std::nullopt);
  }
  EXPECT_EQ(context.messages, (std::vector<std::string>{"Loading the Parakeet model", "Transcribing"}));
  // Loading and transcribing both report 0; the single window then brings 1, and the end of the
  // job reports 1 again.
  EXPECT_EQ(context.fractions, (std::vector<double>{0, 0, 1, 1}));
  // The files match the digests in the table, so nothing needs fetching.
  EXPECT_EQ(fetches_, 0);
}

// 70 s with a burst in each of its three windows, cut in the silence at 26.005 s and 52.01 s.
TEST_F(ParakeetTranscriptEngineTest, RecognisesWindowByWindowWithProgressForEach) {
  const std::vector<double> bursts = {5.0, 35.0, 60.0};
  std::vector<std::pair<double, double>> spans;
  for (const double at : bursts) spans.emplace_back(at, at + 0.4);
  const auto log = std::make_shared<SoundLog>();
  ParakeetTranscriptEngine engine(store(scratch_ / "model", talking_model()),
                                  logged_sound(log, 70, second_chunks(silence_with_bursts(70, spans))));
  WindowJobContext context;
  const auto transcript = engine.transcribe("/media/take.wav", "en", context, std::nullopt);
  ASSERT_TRUE(transcript) << transcript.error().text();

  const auto words = spoken(*transcript);
  ASSERT_EQ(words.size(), 6u);
  for (std::size_t i = 0; i < bursts.size(); ++i) {
    SCOPED_TRACE(bursts[i]);
    EXPECT_EQ(words[2 * i].first, "hello");
    EXPECT_EQ(words[2 * i + 1].first, "world");
    // A word may start one 10 ms frame ahead of its burst, as snapping goes to the frame that
    // reaches the sound.
    EXPECT_GE(words[2 * i].second, bursts[i] - 0.01);
    EXPECT_LE(words[2 * i].second, bursts[i] + 0.1);
    EXPECT_GT(words[2 * i + 1].second, words[2 * i].second);
  }
  EXPECT_EQ(context.checkpoints, 3);
  // Progress is the share of samples recognised so far: 26.005 s is 416,080 samples of the
  // 1,120,000 in 70 s, and 52.01 s is 832,160. The third window brings 1 and the end of the job
  // repeats it.
  EXPECT_EQ(context.fractions, (std::vector<double>{0, 0, 416'080.0 / 1'120'000, 832'160.0 / 1'120'000, 1, 1}));
  ASSERT_TRUE(log->request);
  EXPECT_EQ(log->request->sample_rate, kEngineRate);
  EXPECT_EQ(log->request->channels, 1u);
  EXPECT_EQ(log->request->range, std::nullopt);
  EXPECT_EQ(log->closed, 1);
}

TEST_F(ParakeetTranscriptEngineTest, CancellationAtAWindowsCheckpoint) {
  // The 70 s make three windows, so these values stop the job before the first, the middle and the
  // last. Stopping at 1 leaves two fractions, stopping at 3 leaves four.
  for (const int cancel_at : {1, 2, 3}) {
    SCOPED_TRACE(cancel_at);
    const auto log = std::make_shared<SoundLog>();
    ParakeetTranscriptEngine engine(store(scratch_ / "model", talking_model()),
                                    logged_sound(log, 70, second_chunks(silence_with_bursts(70, {{5.0, 5.4}}))));
    WindowJobContext context(cancel_at);
    const auto transcript = engine.transcribe("/media/take.wav", "en", context, std::nullopt);
    ASSERT_FALSE(transcript);
    EXPECT_EQ(transcript.error(), cancellation_error());
    // Loading and transcribing, then one fraction for each window recognised before the cancelled one.
    EXPECT_EQ(context.fractions.size(), 2u + static_cast<std::size_t>(cancel_at - 1));
    EXPECT_EQ(context.checkpoints, cancel_at);
    EXPECT_EQ(log->closed, 1);
  }
}

TEST_F(ParakeetTranscriptEngineTest, RecordingsUnderATenthOfASecondGiveNoWords) {
  // The model says a word at every frame it is shown; under 0.1 s it is shown nothing.
  struct Case {
    double seconds;
    bool words;
  };
  // These give 800, 1584 and 3200 samples, against the 1600 that make 0.1 s.
  for (const Case& c : {Case{0.05, false}, Case{0.099, false}, Case{0.2, true}}) {
    SCOPED_TRACE(c.seconds);
    const auto log = std::make_shared<SoundLog>();
    ParakeetTranscriptEngine engine(
        store(scratch_ / "chatter", chattering_model()),
        logged_sound(log, c.seconds, second_chunks(silence_with_bursts(c.seconds, {{0, c.seconds}}))));
    WindowJobContext context;
    const auto transcript = engine.transcribe("/media/short.wav", "en", context, std::nullopt);
    ASSERT_TRUE(transcript) << transcript.error().text();
    EXPECT_EQ(!transcript->words.empty(), c.words);
    // Progress still ends at 1 when there was nothing to recognise.
    EXPECT_EQ(context.fractions.back(), 1);
    EXPECT_EQ(log->closed, 1);
  }
}

TEST_F(ParakeetTranscriptEngineTest, SoundWithoutSpeechGivesNoWords) {
  // 35 s is longer than one window may be, so a cut has to be chosen in sound that offers no
  // speech to go by. NaN fails every ordered comparison, which could upset both that choice and
  // the progress worked out from it.
  const std::vector<float> not_numbers(35 * 16000, std::numeric_limits<float>::quiet_NaN());
  for (const auto& samples : {std::vector<float>(35 * 16000, 0.0f), not_numbers}) {
    const auto log = std::make_shared<SoundLog>();
    ParakeetTranscriptEngine engine(store(scratch_ / "model", talking_model()),
                                    logged_sound(log, 35, second_chunks(samples)));
    WindowJobContext context;
    const auto transcript = engine.transcribe("/media/quiet.wav", "en", context, std::nullopt);
    ASSERT_TRUE(transcript) << transcript.error().text();
    EXPECT_TRUE(transcript->words.empty());
    for (const double fraction : context.fractions) {
      EXPECT_TRUE(std::isfinite(fraction));
      EXPECT_GE(fraction, 0);
      EXPECT_LE(fraction, 1);
    }
    EXPECT_EQ(log->closed, 1);
  }
}

TEST_F(ParakeetTranscriptEngineTest, ReaderAndModelErrors) {
  const std::vector<float> speech = silence_with_bursts(3, {{1.0, 1.4}});
  const fs::path broken = scratch_ / "broken";
  testing_support::write_stand_in_model(broken, talking_model());
  // Emptied before any store takes its digest, so the table matches the empty file and the failure
  // comes from loading the model, not from a fetch.
  std::ofstream(broken / ParakeetRunner::kVocabularyFile, std::ios::trunc).flush();

  struct Case {
    std::string what;
    fs::path model;
    std::optional<AudioError> opening;
    std::vector<StreamItem> items;
    std::string message;  // the error's text begins with it
    int closed;
  };
  std::vector<StreamItem> failing = second_chunks(speech);
  // Placed after the first chunk, so one good second arrives before the failure.
  failing.insert(failing.begin() + 1, std::string("a broken packet"));
  // `closed` is 0 where the sound couldn't be opened, as there is no stream to close. It is 1 for
  // the model that doesn't load, so by then the sound has been opened and must still be closed.
  const std::vector<Case> cases = {
      {"no sound", scratch_ / "model", AudioError{AudioError::NoAudio{}}, {}, "take.wav has no audio", 0},
      {"a file that can't be read",
       scratch_ / "model",
       AudioError{AudioError::NotReadable{}},
       {},
       "Can't read the audio of take.wav",
       0},
      {"decoding fails", scratch_ / "model", std::nullopt, failing, "Audio decoding failed: a broken packet", 1},
      {"the model doesn't load", broken, std::nullopt, second_chunks(speech), "The Parakeet model didn't load: ", 1},
  };
  testing_support::write_stand_in_model(scratch_ / "model", talking_model());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto log = std::make_shared<SoundLog>();
    const av::audio::SoundBackend sound = logged_sound(log, 3, c.items, c.opening);
    // Uses store_over, since store would write the model afresh and undo the emptied vocabulary.
    ParakeetTranscriptEngine engine(store_over(c.model), sound);
    WindowJobContext context;
    const auto transcript = engine.transcribe("/media/take.wav", "en", context, std::nullopt);
    ASSERT_FALSE(transcript);
    // Finding the message at position 0 means the text begins with it; what follows a loading
    // failure is left open.
    EXPECT_EQ(transcript.error().text().rfind(c.message, 0), 0u) << transcript.error().text();
    if (c.opening) {
      // The reader's own error, unchanged.
      EXPECT_EQ(transcript.error(),
                av::audio::AudioReader::open_with(sound, "/media/take.wav", kEngineRate, 1, std::nullopt).error());
    }
    EXPECT_EQ(log->closed, c.closed);
  }
}

}  // namespace
}  // namespace corvelin

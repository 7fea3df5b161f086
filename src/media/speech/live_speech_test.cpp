#include "media/speech/live_speech.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"
#include "media/onnx/testing/loaded_runtime.h"
#include "media/speech/parakeet/runner.h"
#include "media/speech/parakeet/testing/stand_in_model.h"

namespace corvelin {
namespace {

// A double, so that dividing sample counts by it gives fractional seconds.
constexpr double kRate = LiveSpeech::kRate;
constexpr std::size_t kChunk = 800;  // 50 ms
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What a scripted model is asked: its call number (from 0), the stream time of the run and of its window's start.
struct Asked {
  int call = 0;
  double now = 0;
  double window_start = 0;
};
// Answers in stream seconds; the model moves them onto the window's own clock as a real one would report them.
using Script = std::function<Result<std::vector<LiveSpeechWord>, MediaError>(const Asked&)>;

struct ModelLog {
  std::uint64_t pushed = 0;  // kept up to date by the feeder
  std::vector<Asked> calls;
};

class ScriptedModel final : public LiveSpeechModel {
 public:
  ScriptedModel(Script script, std::shared_ptr<ModelLog> log) : script_(std::move(script)), log_(std::move(log)) {}
  Result<std::vector<LiveSpeechWord>, MediaError> words(std::span<const float> samples) override {
    // The window ends at the newest pushed sample, so its start is the pushed count less the
    // window's length.
    const Asked asked{static_cast<int>(log_->calls.size()), log_->pushed / kRate,
                      static_cast<double>(log_->pushed - samples.size()) / kRate};
    // Logged before the script answers, so calls that fail are counted too.
    log_->calls.push_back(asked);
    auto words = TRY(script_(asked));
    for (LiveSpeechWord& word : words) {
      // LiveSpeech adds the window's start back, so scripts and expectations can both use stream
      // seconds.
      word.start -= asked.window_start;
      word.end -= asked.window_start;
    }
    return words;
  }

 private:
  Script script_;
  std::shared_ptr<ModelLog> log_;
};

// Pushes `seconds` of sound in 50 ms chunks, all voiced or not; gives what was handed out.
struct Feeder {
  explicit Feeder(Script script)
      : log(std::make_shared<ModelLog>()), speech(std::make_unique<ScriptedModel>(std::move(script), log)) {}

  std::vector<LiveSpeechWord> feed(double seconds, bool voiced) {
    std::vector<LiveSpeechWord> out;
    const std::vector<float> chunk(kChunk, voiced ? 0.3f : 0.0f);
    // Rounded first, so that a product just under a whole chunk does not lose one; a remainder
    // shorter than 50 ms is not pushed.
    for (std::size_t n = 0; n < static_cast<std::size_t>(std::llround(seconds * kRate)) / kChunk; ++n) {
      // Must come before the push, because the model reads this count while the push is running.
      log->pushed += chunk.size();
      for (LiveSpeechWord& word : speech.push(chunk, voiced)) out.push_back(std::move(word));
      max_held = std::max(max_held, speech.held());
    }
    return out;
  }

  // Declared before `speech`, because members are initialised in this order and the model takes a
  // copy of this pointer.
  std::shared_ptr<ModelLog> log;
  LiveSpeech speech;
  std::size_t max_held = 0;
};

LiveSpeechWord word(std::string text, double start, double end) { return {std::move(text), start, end}; }

// A word that changes with every run and ends just before it: never confirmed, and it keeps the pause open.
LiveSpeechWord mumble(const Asked& asked) {
  // Only the text keeps two mumbles apart: their starts differ by 0.25 s, within the 0.35 s
  // tolerance. At the first run, 0.25 s, the word starts at 0.10 s, just clear of the first 0.08
  // s, where words are dropped as possibly cut.
  return word("m" + std::to_string(asked.call), asked.now - 0.15, asked.now - 0.05);
}

TEST(LiveSpeech, Scenarios) {
  struct Push {
    double seconds;
    bool voiced;
  };
  struct Case {
    std::string what;
    std::vector<Push> pushes;
    Script script;
    std::vector<LiveSpeechWord> emitted;
    // Model calls expected over all pushes. In the pause case the sixth run, at 1.5 s, hands out
    // everything; at 1.75 s nothing is pending and the last voice is 0.75 s old, more than the 0.7
    // s allowed, so there is no seventh.
    std::size_t calls;
  };
  const auto nothing = [](const Asked&) -> Result<std::vector<LiveSpeechWord>, MediaError> { return {}; };
  const std::vector<Case> cases = {
      {"unvoiced sound never runs the model", {{30, false}}, nothing, {}, 0},
      // Voice at 0.05 s; decisions every 0.25 s: 0.25, 0.5 and 0.75 s lie within 0.7 s of it, 1.0 s does not.
      {"one voiced chunk runs the model for 0.7 s of sound", {{0.05, true}, {3, false}}, nothing, {}, 3},
      {"the same word at starts 0.2 s apart in consecutive runs is confirmed",
       {{2.0, true}},
       [](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
         // Calls 6 and 7 are the runs at 1.75 s and 2.0 s. The text and times handed out are those
         // of the later sighting, hence "Hello" at 1.40 s.
         if (a.call == 6) return std::vector{word("hello", 1.20, 1.50), mumble(a)};
         if (a.call == 7) return std::vector{word("Hello", 1.40, 1.60), mumble(a)};
         return std::vector{mumble(a)};
       },
       {word("Hello", 1.40, 1.60)},
       8},
      {"0.4 s apart it is not",
       {{2.0, true}},
       [](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
         if (a.call == 6) return std::vector{word("hello", 1.20, 1.50), mumble(a)};
         // Starts of 1.20 s and 1.60 s exceed the 0.35 s tolerance. The word also ended only 0.3 s
         // before the run at 2.0 s, so its age does not release it either.
         if (a.call == 7) return std::vector{word("hello", 1.60, 1.70), mumble(a)};
         return std::vector{mumble(a)};
       },
       {},
       8},
      {"the handed-out word seen again, in other case and with punctuation, is not handed out twice",
       {{2.5, true}},
       [](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
         if (a.call == 6) return std::vector{word("Hello,", 1.20, 1.50), mumble(a)};
         if (a.call == 7) return std::vector{word("hello", 1.25, 1.55), mumble(a)};
         // "hello" went out in call 7 and ended at 1.55 s. Starts of 1.52 s and 1.54 s are past
         // the 1.50 s limit for candidates, so only the comparison with the last handed-out word
         // removes these sightings. "there" then moves to the front, where call 9 can confirm it.
         if (a.call == 8) return std::vector{word("hello!", 1.52, 1.70), word("there", 1.9, 2.0), mumble(a)};
         if (a.call == 9) return std::vector{word("HELLO", 1.54, 1.72), word("there", 1.95, 2.1), mumble(a)};
         return std::vector{mumble(a)};
       },
       {word("hello", 1.25, 1.55), word("there", 1.95, 2.1)},
       10},
      {"a pause of 0.45 s after the last word hands out every pending word",
       {{1.0, true}, {1.0, false}},
       [](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
         // Two words that never agree with the run before; the last ends at 0.85 s.
         return std::vector{word(a.call % 2 ? "one" : "won", 0.2, 0.5), word(a.call % 2 ? "two" : "too", 0.6, 0.85)};
       },
       // Runs at 0.25 (words not yet said), 0.5, 0.75, 1.0, 1.25 s: at 1.25 s the pause after 0.85 s is 0.4 s, at
       // 1.5 s it is 0.65 s.
       {word("one", 0.2, 0.5), word("two", 0.6, 0.85)},
       6},
      {"a word that ended 1.4 s ago is handed out unconfirmed; the newer one waits",
       {{2.5, true}},
       [](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
         if (a.call < 9) return std::vector{mumble(a)};
         // The call number in the text rules out a confirmation, leaving age as the only way out.
         // The window still starts at 0 because no word has been handed out before.
         return std::vector{word("w" + std::to_string(a.call), 0.5, 0.8), mumble(a)};
       },
       // The run at 2.5 s sees "w9" ending at 0.8 s, 1.7 s earlier.
       {word("w9", 0.5, 0.8)},
       10},
      {"words out of order, without text or times are handed out in order or not at all",
       {{3.0, true}},
       [](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
         if (a.call != 8) return std::vector{mumble(a)};
         // This is the run at 2.25 s, so words that ended by 0.85 s are old enough to go out at
         // once; "b" ends at 0.84 s. "c" and "d" are dropped for times that are not finite, while
         // an empty text is no reason to drop a word.
         return std::vector{word("b", 0.81, 0.84),
                            word("a", 0.5, 0.6),
                            word("", 0.7, 0.8),
                            word("c", kNaN, 1.0),
                            word("d", 1.1, std::numeric_limits<double>::infinity()),
                            mumble(a)};
       },
       {word("a", 0.5, 0.6), word("", 0.7, 0.8), word("b", 0.81, 0.84)},
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Feeder feeder(c.script);
    std::vector<LiveSpeechWord> emitted;
    for (const Push& push : c.pushes) {
      for (LiveSpeechWord& w : feeder.feed(push.seconds, push.voiced)) emitted.push_back(std::move(w));
    }
    // Stops this test here on a mismatch, since the loop below indexes both lists.
    ASSERT_EQ(emitted.size(), c.emitted.size());
    for (std::size_t i = 0; i < emitted.size(); ++i) {
      EXPECT_EQ(emitted[i].text, c.emitted[i].text);
      // Moving times onto the window's clock and back may round them, so they are not compared
      // exactly.
      EXPECT_NEAR(emitted[i].start, c.emitted[i].start, 1e-9);
      EXPECT_NEAR(emitted[i].end, c.emitted[i].end, 1e-9);
    }
    EXPECT_EQ(feeder.log->calls.size(), c.calls);
    EXPECT_EQ(feeder.speech.runs().size(), c.calls);
    // Trimmed to 9 s at every decision, so never more than 9 s and the quarter second until the next.
    EXPECT_LE(feeder.max_held, static_cast<std::size_t>(9.25 * kRate));
  }
}

TEST(LiveSpeech, RunsLogTheirWindowsAndTrimmingKeepsALongSessionBounded) {
  Feeder feeder([](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
    // A new word every run, each confirmed by the next run.
    const double at = std::floor((a.now - 0.5) / 0.5) * 0.5;
    // Two runs in a row report the same word: those at 1.0 s and 1.25 s both give "w1" from 0.5 s
    // to 0.7 s, and the second confirms it. The runs before 1.0 s place their word at 0 or
    // earlier, where it is dropped as possibly cut by the window's start.
    return std::vector{word("w" + std::to_string(static_cast<int>(at * 2)), at, at + 0.2), mumble(a)};
  });
  const auto emitted = feeder.feed(60, true);
  ASSERT_FALSE(emitted.empty());
  for (std::size_t i = 1; i < emitted.size(); ++i) EXPECT_LT(emitted[i - 1].start, emitted[i].start);
  EXPECT_EQ(feeder.speech.pushed(), 60u * 16000u);
  EXPECT_LE(feeder.max_held, static_cast<std::size_t>(9.25 * kRate));
  // Windows reach back 1 s before the last handed-out end, or 8 s at most.
  for (const Asked& asked : feeder.log->calls) EXPECT_GE(asked.window_start, asked.now - 8.0 - 1e-9);
  const auto& runs = feeder.speech.runs();
  ASSERT_EQ(runs.size(), feeder.log->calls.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Both sides divide the same sample count by the same rate, so they agree; the window's length
    // below is a difference and may be rounded.
    EXPECT_DOUBLE_EQ(runs[i].at, feeder.log->calls[i].now);
    EXPECT_NEAR(runs[i].window, feeder.log->calls[i].now - feeder.log->calls[i].window_start, 1e-9);
    EXPECT_GE(runs[i].took, 0);
  }
  EXPECT_LE(runs.back().window, 8.0 + 1e-9);
  // `runs` refers to this same log, so its last entry has to be read before the log is emptied.
  feeder.speech.runs().clear();
  EXPECT_TRUE(feeder.speech.runs().empty());
}

TEST(LiveSpeech, AFailedRunChangesNothingButWritesTheDiagnostic) {
  // The script captures this by reference, so the test can switch failures on and off between
  // feeds.
  bool failing = false;
  Feeder feeder([&](const Asked& a) -> Result<std::vector<LiveSpeechWord>, MediaError> {
    if (failing) return unexpected(MediaError::failed("Parakeet failed: out of memory"));
    if (a.call == 0) return std::vector{mumble(a)};
    return std::vector{word("one", 0.2, 0.4), mumble(a)};
  });
  // Runs at 0.25 s and 0.5 s, which first hears "one": it waits for a second sighting.
  EXPECT_TRUE(feeder.feed(0.5, true).empty());
  // A copy, because `pending()` returns a reference and the comparison after the failures would
  // otherwise compare the list with itself.
  const std::vector<LiveSpeechWord> pending = feeder.speech.pending();
  ASSERT_EQ(pending.size(), 2u);

  failing = true;
  testing::internal::CaptureStderr();
  // Covers the runs at 0.75 s and 1.0 s, hence two diagnostics. Waiting words keep the model
  // running.
  EXPECT_TRUE(feeder.feed(0.5, true).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "corvelin-media: live speech: Parakeet failed: out of memory\n"
            "corvelin-media: live speech: Parakeet failed: out of memory\n");
  EXPECT_EQ(feeder.speech.pending(), pending);
  // Only the two successful runs are logged.
  EXPECT_EQ(feeder.speech.runs().size(), 2u);

  failing = false;
  // One run, at 1.25 s. "one" ended 0.85 s earlier, too recently to go out by age, so it can only
  // be confirmed against the sighting kept from before the failures.
  const auto emitted = feeder.feed(0.25, true);
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(emitted[0].text, "one");
}

TEST(LiveSpeech, NotANumberInTheSoundIsHeardAsSilence) {
  // Outside the model, because LiveSpeech owns the model and gives no access to it; declared first
  // so that it outlives the reference held there.
  std::vector<float> seen;
  class Recording final : public LiveSpeechModel {
   public:
    explicit Recording(std::vector<float>& seen) : seen_(seen) {}
    Result<std::vector<LiveSpeechWord>, MediaError> words(std::span<const float> samples) override {
      seen_.assign(samples.begin(), samples.end());
      return std::vector<LiveSpeechWord>{};
    }

   private:
    std::vector<float>& seen_;
  };
  LiveSpeech speech(std::make_unique<Recording>(seen));
  // Exactly one hop, 0.25 s, so a single push is enough to run the model.
  std::vector<float> chunk(4000, 0.5f);
  chunk[7] = std::numeric_limits<float>::quiet_NaN();
  chunk[9] = -std::numeric_limits<float>::infinity();
  // An empty push is accepted: no sound has arrived, so no run is due.
  EXPECT_TRUE(speech.push({}, true).empty());
  EXPECT_TRUE(speech.push(chunk, true).empty());
  ASSERT_EQ(seen.size(), 4000u);
  EXPECT_EQ(seen[7], 0.0f);
  EXPECT_EQ(seen[9], 0.0f);
  EXPECT_EQ(seen[8], 0.5f);
}

TEST(LiveSpeech, SameText) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Only letters and numbers count, so "" and "..." both fold to nothing and are equal, while
  // "42nd" keeps its letters and differs from "42". Accents are not removed.
  const Case cases[] = {
      {"Hello,", "hello", true},
      {"don't", "dont", true},
      {"“Wait!”", "wait", true},
      {"Straße", "STRASSE", false},  // upper-casing is not lower-casing: ß stays, SS becomes ss
      {"ÉCOLE", "école", true},
      {"école", "ecole", false},
      {"Привет", "привет", true},
      {"日本語", "日本語。", true},
      {"42", "42nd", false},
      {"٤٢", "٤٢", true},
      {"", "...", true},
      {"a", "", false},
      {"ΣΟΦΙΑ", "σοφια", true},
  };
  for (const Case& c : cases) EXPECT_EQ(same_text(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// Counts the calls of the speech runner underneath.
class CountingRunner final : public SpeechRunner {
 public:
  // The counter belongs to the test and must outlive the runner, which the model takes over.
  explicit CountingRunner(int& calls) : calls_(calls) {}
  Result<std::vector<TimedToken>, std::string> transcribe(std::span<const float>, std::uint32_t,
                                                          std::uint32_t) override {
    ++calls_;
    return std::vector<TimedToken>{{"\u2581hi", 0.5f, 0.75f}};
  }

 private:
  int& calls_;
};

TEST(ParakeetLiveModel, WordsInSecondsAndNoModelCallForTooLittleSound) {
  int calls = 0;
  ParakeetLiveModel model(std::make_unique<CountingRunner>(calls));
  // 1,599 samples are one short of 0.1 s, the least sound for which the runner is called.
  for (const std::size_t samples : {0, 1599}) {
    const auto words = model.words(std::vector<float>(samples, 0.1f));
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->empty());
  }
  EXPECT_EQ(calls, 0);
  const auto words = model.words(std::vector<float>(16000, 0.1f));
  ASSERT_TRUE(words) << words.error().text();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(words->size(), 1u);
  EXPECT_EQ((*words)[0].text, "hi");
  // 0.5 and 0.75 are exact in binary, so turning them from float to double loses nothing.
  EXPECT_DOUBLE_EQ((*words)[0].start, 0.5);
  EXPECT_DOUBLE_EQ((*words)[0].end, 0.75);
}

TEST(ParakeetLiveModel, LoadsTheModelFolderAndNamesWhatDidNotLoad) {
  ASSERT_TRUE(onnx::loaded_runtime());
  testing_support::ScratchFolder scratch("live-speech");
  testing_support::write_stand_in_model(scratch.path() / "model", testing_support::talking_model());

  // Zero threads are raised to one by `load`.
  auto model = ParakeetLiveModel::load(scratch.path() / "model", 0);
  ASSERT_TRUE(model) << model.error().text();
  // Speech from 0.3 s to 0.7 s: "hello world", the first word snapped onto its onset.
  std::vector<float> sound(16000, 0.0f);
  // A fixed seed makes the noise the same on every run; the unsigned arithmetic wraps around by
  // design.
  std::uint32_t state = 99;
  for (std::size_t i = 4800; i < 11200; ++i) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits give a value from 0 up to 1, so samples lie between -0.3 and 0.3.
    sound[i] = 0.6f * (static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f);
  }
  const auto words = model->words(sound);
  ASSERT_TRUE(words) << words.error().text();
  ASSERT_EQ(words->size(), 2u);
  EXPECT_EQ((*words)[0].text, "hello");
  EXPECT_EQ((*words)[1].text, "world");
  // The noise starts at sample 4,800, or 0.3 s; the bounds leave some room around that onset.
  EXPECT_GE((*words)[0].start, 0.28);
  EXPECT_LE((*words)[0].start, 0.4);
  EXPECT_LT((*words)[0].end, (*words)[1].end);

  const auto missing = ParakeetLiveModel::load(scratch.path() / "nowhere", 2);
  ASSERT_FALSE(missing);
  // Searching backwards from position 0 can only match at the very start, so this tests the prefix
  // and leaves the runner's own message open.
  EXPECT_EQ(missing.error().text().rfind("The Parakeet model didn't load: ", 0), 0u) << missing.error().text();
}

}  // namespace
}  // namespace corvelin

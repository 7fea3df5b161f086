/*
 * Turns the sound of a media file, or of a range of it, into a time-sorted transcript of English
 * words. The engine first settles the language, then the model folder, then opens a reader and
 * passes it to a loop that cuts the samples into windows. Each window goes through the model, its
 * tokens are joined into words, and the words' onsets are snapped to the sound. Word times are
 * built from the first chunk's time plus the window's start, and cancellation is checked between
 * reads and before each window.
 */
#include "media/speech/parakeet_transcript_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/text/ascii_text.h"
#include "media/jobs/job_context.h"
#include "media/onnx/runtime.h"
#include "media/speech/onset_snapping.h"
#include "media/speech/parakeet/runner.h"
#include "media/speech/speech_windows.h"
#include "media/speech/word_builder.h"

namespace corvelin {
namespace {

// The reader, the windows, the model and the conversion from samples to seconds all use this one
// rate; if one differed, word times would drift.
constexpr std::uint32_t kRate = ParakeetRunner::kSampleRate;
// Windows shorter than this (0.1 s) hold no word worth a model call.
constexpr std::size_t kShortestWindow = kRate / 10;
constexpr std::uint32_t kIntraOpThreads = 4;
constexpr std::uint32_t kInterOpThreads = 1;

// A chunk's presentation time in seconds; 0 when it has none or it is not finite.
double chunk_seconds(const av::audio::MediaTime& time) {
  if (!time.valid || time.timescale == 0) return 0;
  // Both parts are converted before dividing, so 5 at a timescale of 2 gives 2.5 and not 2.
  const double seconds = static_cast<double>(time.value) / static_cast<double>(time.timescale);
  return std::isfinite(seconds) ? seconds : 0;
}

// The language up to its first "-", "_" or "@".
std::string_view primary_subtag(std::string_view language) {
  // "en_US" gives "en". With no separator, find_first_of returns npos and min cuts it to the
  // length, so "en" stays whole.
  return language.substr(0, std::min(language.find_first_of("-_@"), language.size()));
}

// Recognises what the open reader delivers; the caller closes the reader.
Result<Transcript, MediaError> recognise(av::audio::AudioReader& reader, const std::filesystem::path& folder,
                                         std::string_view language, JobContext& context) {
  context.progress_message(0, "Loading the Parakeet model");
  auto runtime = TRY(onnx::onnx_runtime());
  auto loaded = ParakeetRunner::load(folder, ParakeetConfig{kIntraOpThreads, kInterOpThreads, std::move(runtime)});
  if (!loaded) return unexpected(MediaError::failed(fmt::format("The Parakeet model didn't load: {}", loaded.error())));
  ParakeetRunner& runner = *loaded;

  context.progress_message(0, "Transcribing");
  // An unknown or empty duration counts as one sample, so progress stays a fraction from 0 to 1.
  double total = reader.duration() * kRate;
  // Written as a negation so that NaN is caught too, which `total < 1` would let through.
  if (!(total >= 1)) total = 1;
  SpeechWindows windows = SpeechWindows::create(kRate);
  std::vector<TranscriptWord> words;
  std::optional<double> first_time;

  const auto recognise_window = [&](const SpeechWindow& window) -> Result<void, MediaError> {
    TRY(context.checkpoint());
    std::vector<TranscriptWord> found =
        TRY(ParakeetTranscriptEngine::window_words(runner, window, first_time.value_or(0)));
    words.insert(words.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    // The end of the window in samples. It can lie past a duration that was short or unknown, so
    // the fraction is capped: 120 reached of 100 reports 1.
    const double reached = static_cast<double>(window.start) + static_cast<double>(window.samples.size());
    context.progress(std::min(reached / total, 1.0));
    return {};
  };

  // Windows completed while the reader is delivering wait here and are recognised once next() has
  // returned, so the model does not run inside the reader's callback.
  std::vector<SpeechWindow> finished;
  const av::audio::AudioReader::Consumer consume = [&](std::span<const float> samples, std::uint64_t,
                                                       av::audio::MediaTime time) -> Result<void, MediaError> {
    // An empty chunk must not set the first time, which belongs to the first chunk with sound.
    if (samples.empty()) return {};
    // Every word is placed from the first sound's time: a range read from 2.5 s gives words from 2.5 s on.
    if (!first_time) first_time = chunk_seconds(time);
    for (SpeechWindow& window : windows.push(samples)) finished.push_back(std::move(window));
    return {};
  };
  while (true) {
    TRY(context.check_cancellation());
    finished.clear();
    const bool more = TRY(reader.next(consume));
    // Comes before the test for the end, because the last read may deliver samples and complete
    // windows while saying that nothing follows.
    for (const SpeechWindow& window : finished) TRY(recognise_window(window));
    if (!more) break;
  }
  // Samples left over that did not fill a window are recognised too.
  if (const std::optional<SpeechWindow> last = windows.finish()) TRY(recognise_window(*last));
  // A cancellation during the last window yields an error and not a finished transcript.
  TRY(context.check_cancellation());

  // Words arrive window by window with onsets snapped separately in each, so the order of
  // appending is not relied on as time order.
  sort_words_by_start(words);
  context.progress(1);
  return Transcript{ParakeetTranscriptEngine::bcp47(language), ParakeetTranscriptEngine::kId, std::move(words)};
}

}  // namespace

ParakeetTranscriptEngine::ParakeetTranscriptEngine(ParakeetModels models, std::optional<av::audio::SoundBackend> sound)
    : models_(std::move(models)), sound_(std::move(sound)) {}

Result<Transcript, MediaError> ParakeetTranscriptEngine::transcribe(const std::filesystem::path& media,
                                                                    std::string_view language, JobContext& context,
                                                                    std::optional<TimeRange> range) {
  // Checked before the model folder is asked for, so a refused language causes no download and no
  // waiting.
  if (!equals_ignoring_ascii_case(primary_subtag(language), "en")) {
    return unexpected(MediaError::not_applicable(
        fmt::format("Parakeet transcribes English; {} needs another engine, which isn't in this build", language)));
  }
  const std::filesystem::path folder = TRY(models_.installed_directory(context));
  // Without a fixed backend, the current one is looked up on each call, so a later change takes
  // effect.
  const av::audio::SoundBackend backend = sound_ ? *sound_ : av::audio::current_sound_backend();
  av::audio::AudioReader reader =
      TRY(av::audio::AudioReader::open_with(backend, media, static_cast<double>(kRate), 1u, range));
  // The result is held so that the reader is cancelled on failure as well as success, since
  // recognise has many early returns.
  Result<Transcript, MediaError> transcript = recognise(reader, folder, language, context);
  reader.cancel();
  return transcript;
}

Result<std::vector<TranscriptWord>, MediaError> ParakeetTranscriptEngine::window_words(SpeechRunner& runner,
                                                                                       const SpeechWindow& window,
                                                                                       double offset) {
  // The start is cast before dividing, which keeps fractions of a second: with an offset of 2.5, a
  // window starting at 3 * kRate has its base at 5.5 seconds.
  return sound_words(runner, window.samples, offset + static_cast<double>(window.start) / kRate);
}

Result<std::vector<TranscriptWord>, MediaError> ParakeetTranscriptEngine::sound_words(SpeechRunner& runner,
                                                                                      std::span<const float> samples,
                                                                                      double base) {
  // Too little sound is an empty answer and not an error.
  if (samples.size() < kShortestWindow) return std::vector<TranscriptWord>{};
  auto tokens = runner.transcribe(samples, kRate, 1);
  if (!tokens) return unexpected(MediaError::failed(fmt::format("Parakeet failed: {}", tokens.error())));

  // A base that is infinite or NaN would spoil the time of every word in the window.
  if (!std::isfinite(base)) base = 0;
  ParakeetWordBuilder builder(base);
  builder.add(*tokens);
  std::vector<TranscriptWord> words = builder.finish();
  // Gets the same base as the builder, so that word times can be matched to positions in these
  // samples.
  OnsetSnapping::snap_words(words, samples, kRate, base);
  return words;
}

// Drops everything from "@" and turns underscores into hyphens: "en_US@x" becomes "en-US". Letter
// case is left as given.
std::string ParakeetTranscriptEngine::bcp47(std::string_view language) {
  std::string tag(language.substr(0, std::min(language.find('@'), language.size())));
  std::replace(tag.begin(), tag.end(), '_', '-');
  return tag;
}

}  // namespace corvelin

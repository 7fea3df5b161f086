#include "media/speech/live_speech.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include <fmt/format.h>

#include "core/json/utf8.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"
#include "media/onnx/runtime.h"
#include "media/speech/parakeet/runner.h"
#include "media/speech/parakeet_transcript_engine.h"

namespace corvelin {
namespace {

// Sound to push between two runs.
constexpr double kHop = 0.25;
// How far before the last handed-out word's end a window reaches back.
constexpr double kContext = 1.0;
constexpr double kMaxWindow = 8.0;
// How long ago a word must have ended to be handed out without a second sighting.
constexpr double kStableAge = 1.4;
// The pause after the last heard word that hands out everything.
constexpr double kSettle = 0.45;
// How far two sightings of a word may differ in start and still be the same word.
constexpr double kTolerance = 0.35;
// A window may have cut a word that begins in its first 80 ms.
constexpr double kCutAtStart = 0.08;
// A candidate may begin this much before the last handed-out word's end.
constexpr double kOverlap = 0.05;

std::u32string folded_alphanumerics(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode_next(text, i);
    if (is_alphabetic(c) || is_number(c)) append_lowercase(out, c);
  }
  return out;
}

}  // namespace

bool same_text(std::string_view a, std::string_view b) { return folded_alphanumerics(a) == folded_alphanumerics(b); }

Result<ParakeetLiveModel, MediaError> ParakeetLiveModel::load(const std::filesystem::path& folder,
                                                              std::uint32_t threads) {
  auto runtime = TRY(onnx::onnx_runtime());
  auto runner = ParakeetRunner::load(folder, ParakeetConfig{std::max(1u, threads), 1, std::move(runtime)});
  if (!runner) return unexpected(MediaError::failed(fmt::format("The Parakeet model didn't load: {}", runner.error())));
  return ParakeetLiveModel(std::make_unique<ParakeetRunner>(std::move(*runner)));
}

ParakeetLiveModel::ParakeetLiveModel(std::unique_ptr<SpeechRunner> runner) : runner_(std::move(runner)) {}
ParakeetLiveModel::ParakeetLiveModel(ParakeetLiveModel&&) noexcept = default;
ParakeetLiveModel& ParakeetLiveModel::operator=(ParakeetLiveModel&&) noexcept = default;
ParakeetLiveModel::~ParakeetLiveModel() = default;

Result<std::vector<LiveSpeechWord>, MediaError> ParakeetLiveModel::words(std::span<const float> samples) {
  const std::vector<TranscriptWord> found = TRY(ParakeetTranscriptEngine::sound_words(*runner_, samples, 0));
  std::vector<LiveSpeechWord> words;
  words.reserve(found.size());
  for (const TranscriptWord& word : found) words.push_back({word.text, word.start.seconds(), word.end.seconds()});
  return words;
}

LiveSpeech::LiveSpeech(std::unique_ptr<LiveSpeechModel> model) : model_(std::move(model)) {}

std::uint64_t LiveSpeech::position(double at) const {
  return std::max(dropped_, saturating_floor<std::uint64_t>(at * kRate));
}

std::vector<LiveSpeechWord> LiveSpeech::push(std::span<const float> samples, bool voiced) {
  // A sample that is not a number would poison every window it falls in; it counts as silence.
  samples_.reserve(samples_.size() + samples.size());
  for (const float sample : samples) samples_.push_back(std::isfinite(sample) ? sample : 0.0f);
  total_ += samples.size();
  const double now = seconds(total_);
  if (voiced) last_voice_ = now;

  if (total_ - last_run_total_ < static_cast<std::uint64_t>(kHop * kRate)) return {};
  last_run_total_ = total_;
  if (!pending_.empty()) return run(now);
  // The model only runs while voice was heard lately, or while words wait for a second sighting.
  if (now - last_voice_ <= kHop + kSettle && last_voice_ >= emitted_end_) return run(now);
  trim();
  return {};
}

std::vector<LiveSpeechWord> LiveSpeech::run(double now) {
  const std::uint64_t from = position(std::max({emitted_end_ - kContext, now - kMaxWindow, seconds(dropped_)}));
  const std::size_t offset = static_cast<std::size_t>(std::min<std::uint64_t>(samples_.size(), from - dropped_));
  const double window_start = seconds(dropped_ + offset);

  const auto began = std::chrono::steady_clock::now();
  auto words = model_->words(std::span<const float>(samples_).subspan(offset));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
  if (!words) {
    std::fputs(fmt::format("corvelin-media: live speech: {}\n", words.error().text()).c_str(), stderr);
    return {};
  }
  runs_.push_back({now, now - window_start, took.count()});

  std::vector<LiveSpeechWord> candidates;
  for (LiveSpeechWord& word : *words) {
    word.start += window_start;
    word.end += window_start;
    if (!std::isfinite(word.start) || !std::isfinite(word.end)) continue;
    if (word.start >= emitted_end_ - kOverlap && word.start > window_start + kCutAtStart) {
      candidates.push_back(std::move(word));
    }
  }
  // A model may answer out of order; words are handed out in time order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const LiveSpeechWord& a, const LiveSpeechWord& b) { return a.start < b.start; });
  // The word handed out last, seen again.
  if (!candidates.empty() && last_word_ && same_text(last_word_->text, candidates.front().text) &&
      candidates.front().start < last_word_->end + kTolerance) {
    candidates.erase(candidates.begin());
  }
  if (candidates.empty()) {
    pending_.clear();
    trim();
    return {};
  }

  std::size_t stable = 0;
  const std::size_t comparable = std::min(candidates.size(), pending_.size());
  while (stable < comparable && same_text(candidates[stable].text, pending_[stable].text) &&
         std::abs(candidates[stable].start - pending_[stable].start) <= kTolerance) {
    ++stable;
  }
  while (stable < candidates.size() && candidates[stable].end <= now - kStableAge) ++stable;
  if (now - candidates.back().end >= kSettle) stable = candidates.size();

  std::vector<LiveSpeechWord> emitted(
      std::make_move_iterator(candidates.begin()),
      std::make_move_iterator(candidates.begin() + static_cast<std::ptrdiff_t>(stable)));
  if (!emitted.empty()) {
    emitted_end_ = emitted.back().end;
    last_word_ = emitted.back();
  }
  pending_.assign(std::make_move_iterator(candidates.begin() + static_cast<std::ptrdiff_t>(stable)),
                  std::make_move_iterator(candidates.end()));
  trim();
  return emitted;
}

void LiveSpeech::trim() {
  const std::uint64_t keep_from = saturating_floor<std::uint64_t>(
      std::max({emitted_end_ - kContext - 0.5, seconds(total_) - kMaxWindow - 1.0, 0.0}) * kRate);
  if (keep_from <= dropped_) return;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(samples_.size(), keep_from - dropped_));
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(count));
  dropped_ += count;
}

}  // namespace corvelin

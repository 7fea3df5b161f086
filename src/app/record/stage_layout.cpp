/*
 * Computes the sizes, texts and fractions that the stage view draws, from plain arguments and with
 * no state kept. Floating-point input may be out of range or NaN: sizes fall back to their lower
 * bound and progress to 0, so NaN doesn't reach the results guarded that way. The prompter and
 * chapter functions both count words by splitting at whitespace.
 */
#include "app/record/stage_layout.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/text/unicode_text.h"

namespace corvelin::app::record {
namespace {

// std::clamp would hand a NaN straight back, so it is turned into the lower bound first.
float clamped(float v, float lo, float hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

StageSize rec_stage_size(float width, float height, std::size_t lines) {
  // 138 px are taken off the height, plus 34 for each line. At 700 px with two lines, 700 - (68 +
  // 138) = 494 px remain, which allows a width of 878.2.
  const float by_height = (height - (34.0f * static_cast<float>(lines) + 138.0f)) * 16.0f / 9.0f;
  float w = std::min(width - 56.0f, by_height);
  // Written as a negation so that a NaN width, which fails every comparison, also ends up at 160.
  if (!(w >= 160.0f)) w = 160.0f;
  return {w, w * 9.0f / 16.0f};
}

Bubble stage_bubble(float stage_width, float stage_height) {
  return {stage_width * 0.22f, stage_width * 0.04f, stage_height * 0.06f};
}

float count_digit_size(float stage_height) { return clamped(stage_height * 0.28f, 60, 150); }

float band_font_size(float stage_height) { return clamped(stage_height * 0.045f, 12, 21); }

std::optional<std::uint32_t> count_digit(std::optional<std::chrono::steady_clock::time_point> started,
                                         std::chrono::steady_clock::time_point now) {
  if (!started) return std::nullopt;
  const double remaining = 3.0 - std::chrono::duration<double>(now - *started).count();
  if (!(remaining > 0)) return std::nullopt;
  // Rounds up, so 2.6 s left shows 3 and exactly 1 s left shows 1. The cap keeps a start in the
  // future from showing more than 3.
  return static_cast<std::uint32_t>(std::ceil(std::min(remaining, 3.0)));
}

std::int64_t whole_rate(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return 0;
  return static_cast<std::int64_t>(std::llround(static_cast<double>(numerator) / static_cast<double>(denominator)));
}

std::optional<std::string> format_line(bool screen, std::optional<std::pair<std::uint32_t, std::uint32_t>> screen_size,
                                       bool camera, std::optional<CameraFormat> camera_format) {
  // A screen source decides the result alone: without a size it returns none and doesn't fall
  // through to the camera.
  if (screen) {
    if (!screen_size) return std::nullopt;
    return fmt::format("{}×{}", screen_size->first, screen_size->second);
  }
  if (!camera || !camera_format) return std::nullopt;
  return fmt::format("{}×{} · {}", camera_format->width, camera_format->height,
                     whole_rate(camera_format->rate_num, camera_format->rate_den));
}

std::optional<std::string> prompter_words(std::string_view text, std::optional<ReadingAt> at, std::size_t count) {
  std::vector<std::string_view> words = split_at_whitespace(text);
  // Drops only tokens that are exactly three dashes, before any position is worked out; word
  // indexes therefore count without them.
  std::erase(words, std::string_view("---"));
  if (words.empty() || count == 0) return std::nullopt;
  std::size_t position = 0;
  if (at) {
    if (at->word && *at->word >= 0) {
      position = static_cast<std::size_t>(*at->word);
    } else {
      const double progress = std::isnan(at->progress) ? 0.0 : std::clamp(at->progress, 0.0, 1.0);
      // With 100 words, progress 0.5 gives 50, and 1.0 gives 100, one past the end.
      position = static_cast<std::size_t>(progress * static_cast<double>(words.size()));
    }
  }
  // Pulls a position past the end back to the last word; the list is known not to be empty here.
  const std::size_t start = std::min(position, words.size() - 1);
  // Capping count by the number of words first keeps a huge count from overflowing the sum.
  const std::size_t end = std::min(words.size(), start + std::min(count, words.size()));
  std::string out;
  for (std::size_t i = start; i < end; ++i) {
    if (i > start) out += ' ';
    out += words[i];
  }
  return out;
}

std::vector<double> chapter_shares(const std::vector<std::string>& chapters) {
  std::vector<double> shares;
  double total = 0;
  for (const std::string& chapter : chapters) {
    // The minimum of one keeps the total above zero: chapters of 0, 0 and 2 words weigh 1, 1 and
    // 2, giving shares of 0.25, 0.25 and 0.5.
    shares.push_back(static_cast<double>(std::max<std::size_t>(split_at_whitespace(chapter).size(), 1)));
    total += shares.back();
  }
  for (double& share : shares) share /= total;
  return shares;
}

double chapter_fill(const std::vector<double>& shares, std::size_t index, std::size_t current, double progress) {
  if (index < current) return 1;
  if (index > current || index >= shares.size()) return 0;
  double start = 0;
  for (std::size_t i = 0; i < index; ++i) start += shares[i];
  // With shares 0.25 and 0.75 and progress 0.5, the second bar gets (0.5 - 0.25) / 0.75, a third.
  // A NaN result counts as empty.
  const double fill = (progress - start) / shares[index];
  return std::isnan(fill) ? 0.0 : std::clamp(fill, 0.0, 1.0);
}

}  // namespace corvelin::app::record

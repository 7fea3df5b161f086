#pragma once
// The Recording room's centre in numbers: the stage's 16:9 size in the column, the camera bubble over the
// screen, the count-down's digit and the sizes of its text and the prompter band's, the format chip's line,
// the prompter's next words and the chapter strip's shares and bars. Plain functions, so the view only
// draws them.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/record/room_ui.h"

namespace corvelin::app::record {

// The stage in a column of `width` by `height` px above `lines` permission lines: as wide as fits both ways
// at 16:9, never under 160 by 90.
StageSize rec_stage_size(float width, float height, std::size_t lines);

// The camera's round bubble over the screen: its side and its distances from the stage's right and bottom.
struct Bubble {
  float side = 0;
  float right = 0;
  float bottom = 0;
};
Bubble stage_bubble(float stage_width, float stage_height);

// The count-down's digit in px for a stage height, and the band's words.
float count_digit_size(float stage_height);
float band_font_size(float stage_height);

// The digit 3, 2 or 1 while the count-down that began at `started` still runs at `now`; none after it.
std::optional<std::uint32_t> count_digit(std::optional<std::chrono::steady_clock::time_point> started,
                                         std::chrono::steady_clock::time_point now);

struct CameraFormat {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t rate_num = 0;
  std::int64_t rate_den = 0;
};

// A frame rate to the nearest whole frame (halves away from zero); 0 for a zero denominator.
std::int64_t whole_rate(std::int64_t numerator, std::int64_t denominator);

// "1920×1080" for a screen of known size; else "1280×720 · 30" for a camera of known format; else none. A
// screen source without a size has no line, even with a camera.
std::optional<std::string> format_line(bool screen, std::optional<std::pair<std::uint32_t, std::uint32_t>> screen_size,
                                       bool camera, std::optional<CameraFormat> camera_format);

// Where the prompter reads, as it last reported: nothing yet, or its word index and its progress.
struct ReadingAt {
  std::optional<std::int64_t> word;
  double progress = 0;
};

// Up to `count` words of `text` from where the prompter reads, the "---" chapter lines left out; none
// without words.
std::optional<std::string> prompter_words(std::string_view text, std::optional<ReadingAt> at, std::size_t count);

// Each chapter's share of the script by its words (an empty chapter weighs one word).
std::vector<double> chapter_shares(const std::vector<std::string>& chapters);
// How full the bar of chapter `index` is (0 to 1): full before the current one, empty after it, and the
// current one by the reading progress within its share.
double chapter_fill(const std::vector<double>& shares, std::size_t index, std::size_t current, double progress);

}  // namespace corvelin::app::record

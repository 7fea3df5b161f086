#pragma once
// The words band: a 30 px strip under the ruler where the spoken words sit at their times, the selected
// words are shaded, speech without a transcript is marked, the transcript's status note shows, and a
// corrected word under the pointer tells what was heard. The row is made fresh for every paint.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/drawing/drawing.h"

namespace corvelin::app::timeline {
struct Viewport;
}
namespace corvelin::app::transcript {
class TranscriptPane;
struct Note;
}  // namespace corvelin::app::transcript

namespace corvelin::app::transcript_view {

// Lists of paint times in milliseconds stop growing here.
inline constexpr std::size_t kMostTimings = 200'000;
using Timings = std::shared_ptr<std::vector<float>>;

struct LaneWord {
  std::optional<double> fixed;  // a corrected word: the length of its dotted underline
  std::shared_ptr<const std::string> text;
  double x = 0;  // from the surface's left edge
  bool current = false;
};

struct LaneRow {
  std::optional<std::pair<double, double>> selection;  // x of the first selected word's start, the last's end
  std::vector<LaneWord> words;
  std::vector<std::pair<double, double>> untranscribed;
  std::optional<std::string> note;
  std::optional<std::pair<double, std::string>> heard;
  Timings timings;

  // Places the band's words for the zoom (rebuilding the pane's cache only when the transcript or the zoom
  // changed) and takes those in view.
  static LaneRow make(transcript::TranscriptPane& pane, const timeline::Viewport& viewport,
                      const std::optional<transcript::Note>& note, Timings timings);
};

// Draws the band from y0 + 54 for `width` pixels; the heard label hangs below it, over the first lane.
void paint_lane_row(drawing::Drawing& d, const LaneRow& row, double x0, double y0, double width);

}  // namespace corvelin::app::transcript_view

#pragma once
// The model behind the edit room's transcript: the transcripts the background check delivered and their
// corrected forms, the words on the timeline, the word selection (kept by key across re-reads), the pointer
// press, the measured word widths, the reading layout and scroll, and the lane's word list. One pane
// belongs to each open project and lives on the UI thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/transcript/reading_layout.h"
#include "app/transcript/status.h"
#include "app/transcript/word_cuts.h"
#include "app/transcript/words.h"
#include "core/commands/edit_batch.h"
#include "core/time/time_range.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::transcript {

// The selection's cut ranges and its label ("3 words, 1.2 s").
struct Summary {
  std::vector<TimeRange> ranges;
  std::string label;
};

enum class HoverState { none, band, reading };
struct Hover {
  std::size_t word = 0;
  HoverState state = HoverState::none;
};

enum class PressState { none, pressed, selecting };
struct Press {
  std::size_t anchor = 0;  // word position
  double x = 0;
  double y = 0;
  PressState state = PressState::none;
};

// What `cut` gives: nothing to do, the edit, or a message for the status line.
using CutOutcome = std::variant<std::monostate, EditBatch, std::string>;

class TranscriptPane {
 public:
  static constexpr std::size_t max_read_samples = 200'000;

  TranscriptPane();

  std::optional<std::pair<std::size_t, std::size_t>> selection;  // first ≤ last
  LaneWords lane;
  ReadingScroll scroll;
  std::optional<std::size_t> current;  // the word under the playhead
  bool current_inside = false;         // and it plays inside the edit
  std::deque<float> read_ms;           // how long each read took
  std::optional<Check> check;          // the last check, without its transcripts
  std::optional<Summary> summary;
  Hover hover;
  Press pointer;  // the current pointer press
  std::shared_ptr<const Words> words;
  std::shared_ptr<const std::vector<float>> widths;
  std::shared_ptr<ReadingLayout> layout;  // copied before a change while drawing code shares it
  std::uint64_t generation = 0;
  Transcripts transcripts;  // as delivered
  Transcripts corrected;    // with each media item's word fixes
  Delivered delivered;
  std::uint64_t measured = 0;
  std::optional<WordKey> anchor;
  std::optional<WordKey> focus;
  std::shared_ptr<const Project> preview;

  // Takes a finished check's transcripts; whether any came (the editor then reads the project).
  bool take_check(Check check);
  void read(const Project& project);
  void follow_preview(const std::shared_ptr<const Project>& preview, const Project& project);
  void press(std::optional<std::size_t> hit, bool shift, const Project& project, double x, double y);
  void select(std::size_t a, std::size_t b, const Project& project);
  void clear_selection();
  void measure(const std::function<float(char32_t)>& advance);
  // The edit that cuts the selected words. The selection stays as it is: the editor clears it once the
  // batch is committed, so a refused batch leaves the person's selection in place.
  CutOutcome cut(const Project& project, std::int64_t revision) const;
  std::vector<std::string> fixed() const;
  std::string describe() const;

  // The layout for a view width, updated on an unshared copy when drawing code still holds the old one.
  const ReadingLayout& lay_out(double width);
};

}  // namespace corvelin::app::transcript

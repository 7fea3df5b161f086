#pragma once
// The review bar's model: the edits waiting for review as the bar steps through them (where each one
// is and what keeping it marks as watched), the selected one, and how far an undo back to it reaches in
// this session's undo history.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/host/activity.h"
#include "app/timeline/review_marks.h"

namespace corvelin {
struct Project;
struct ReviewLog;
}  // namespace corvelin

namespace corvelin::app::timeline {

namespace review_bar {

// One edit as the bar shows it; times are seconds.
struct Change {
  std::string label;
  std::string author;
  std::vector<std::string> clips;                  // sorted, without repeats
  std::vector<std::pair<double, double>> windows;  // one per span
  std::string place;
  std::int64_t revision = 0;
  double start = 0;
  double end = 0;

  // The label, or "{}'s edit" with the author's name when it has none.
  std::string title() const;

  friend bool operator==(const Change&, const Change&) = default;
};

}  // namespace review_bar

// The marks' edits that still touch the project, in the log's order.
std::vector<review_bar::Change> changes(const review::Marks& marks, const Project& project);

struct ReviewSession {
  std::optional<std::int64_t> selected;
  std::optional<std::uint64_t> refreshed;  // the project revision the list was built for
  std::vector<review_bar::Change> changes;
  bool open = false;
  bool showing_before = false;

  // Rebuilds the list; the selection stays on its change while that waits for review, else moves to
  // the next one that still does (or the last).
  void refresh(const ReviewLog& log, const Project& project, std::uint64_t project_revision);
};

// "m:ss" or "h:mm:ss", with a tenth when the time is not whole: 65.25 s reads 1:05.3.
std::string clock(double seconds);

// How far undoing down to a change reaches in the undo history kept since the project opened.
struct UndoReach {
  enum class Kind { Newest, Steps, Outside };
  Kind kind = Kind::Outside;
  std::int64_t steps = 0;  // with Steps: at least 2

  std::string label() const;
  std::string tip() const;

  friend bool operator==(const UndoReach&, const UndoReach&) = default;
};

// The steps oldest first, each with the revision it produced.
UndoReach undo_reach(const std::vector<ActivityStep>& steps, std::int64_t revision);

}  // namespace corvelin::app::timeline

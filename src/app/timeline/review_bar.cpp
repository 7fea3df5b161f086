/*
 * Builds the list of edits waiting for review, keeps a selection on it and words the times and
 * undo steps shown with it. Each edit gathers the spans that carry its revision, and these give
 * its clips, time windows and place; an edit without spans is left out. A refresh compares the old
 * list with the new one to move the selection, then replaces the old list. Revisions tie edits,
 * spans, the selection and the undo steps together.
 */
#include "app/timeline/review_bar.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/timeline/edits.h"
#include "core/model/project.h"
#include "core/review/review_log.h"

namespace corvelin::app::timeline {

namespace {

// A removal, or a span without length, is shown from a little before to a little after it.
constexpr double removal_reach = 0.3;
// Times are compared with this tolerance because a removal's time and its span's start are
// floating-point values.
constexpr double same_place = 0.000001;
constexpr double one_place = 0.05;

std::optional<review_bar::Change> change_of(const review::Edit& edit, const review::Marks& marks,
                                            const Project& project) {
  std::vector<const review::Span*> spans;
  for (const review::Span& span : marks.spans) {
    if (span.revision == edit.revision) spans.push_back(&span);
  }
  if (spans.empty()) return std::nullopt;
  review_bar::Change change;
  change.label = edit.label;
  change.author = edit.author;
  change.revision = edit.revision;
  change.start = spans.front()->start;
  double latest = spans.front()->end;
  for (const review::Span* span : spans) {
    change.start = std::min(change.start, span->start);
    latest = std::max(latest, span->end);
  }
  // Holds the end to the start when every span ends before the earliest start.
  change.end = std::max(latest, change.start);

  bool all_removals = true;
  std::vector<std::string> names;
  for (const review::Span* span : spans) {
    if (span->clip) change.clips.push_back(*span->clip);
    if (span->removal || !(span->start < span->end)) {
      // The start is held to 0: a removal at 0.1 s gets the window 0 to 0.4.
      change.windows.emplace_back(std::max(span->start - removal_reach, 0.0), span->start + removal_reach);
    } else {
      change.windows.emplace_back(span->start, span->end);
    }
    all_removals = all_removals && span->removal;
    const Track* track = nullptr;
    if (span->clip) {
      track = project.track_containing_clip(*span->clip);
    } else {
      // A span without a clip cannot lead to a track itself, so the first removal at the same time
      // supplies it.
      const auto removal = std::find_if(marks.removals.begin(), marks.removals.end(), [&](const review::Removal& r) {
        return std::abs(r.at - span->start) <= same_place;
      });
      if (removal != marks.removals.end()) track = project.track(removal->track);
    }
    // Names keep the order in which the spans first reach them, and a track touched twice is named
    // once.
    if (track != nullptr && std::find(names.begin(), names.end(), track->name) == names.end()) {
      names.push_back(track->name);
    }
  }
  std::sort(change.clips.begin(), change.clips.end());
  change.clips.erase(std::unique(change.clips.begin(), change.clips.end()), change.clips.end());

  // One span that is not a removal is enough to show a time or a range instead of a cut. Spans
  // from 65.25 to 70 s read 1:05.3–1:10, with the track names in front when there are some.
  if (all_removals) {
    change.place = "cut at " + clock(change.start);
  } else if (change.end - change.start < one_place) {
    change.place = clock(change.start);
  } else {
    change.place = clock(change.start) + "\u2013" + clock(change.end);
  }
  if (!names.empty()) change.place = fmt::format("{} \u00b7 {}", fmt::join(names, ", "), change.place);
  return change;
}

bool holds(const std::vector<review_bar::Change>& list, std::int64_t revision) {
  return std::any_of(list.begin(), list.end(), [&](const review_bar::Change& c) { return c.revision == revision; });
}

}  // namespace

std::string review_bar::Change::title() const {
  if (!label.empty()) return label;
  return fmt::format("{}'s edit", author_name(author));
}

std::vector<review_bar::Change> changes(const review::Marks& marks, const Project& project) {
  std::vector<review_bar::Change> out;
  for (const review::Edit& edit : marks.edits) {
    if (auto change = change_of(edit, marks, project)) out.push_back(std::move(*change));
  }
  return out;
}

void ReviewSession::refresh(const ReviewLog& log, const Project& project, std::uint64_t project_revision) {
  // The qualified name is needed because the member called changes hides the function here.
  std::vector<review_bar::Change> fresh = timeline::changes(review::Marks::make(log, project), project);
  if (selected && !holds(fresh, *selected)) {
    std::optional<std::int64_t> next;
    // The search runs over the old list, where the lost change still has its place. With 4, 5, 6,
    // 7 listed and 5 selected, a new list of 4, 7 selects 7, and a new list of 4 alone falls back
    // to 4. A selection that the old list lacks also goes to the last change.
    const auto from = std::find_if(changes.begin(), changes.end(),
                                   [&](const review_bar::Change& c) { return c.revision == *selected; });
    for (auto it = from; it != changes.end(); ++it) {
      if (holds(fresh, it->revision)) {
        next = it->revision;
        break;
      }
    }
    if (!next && !fresh.empty()) next = fresh.back().revision;
    selected = next;
    // The before view belonged to the change that is gone, so it does not carry over to the next
    // one.
    showing_before = false;
  }
  // The old list may be replaced only now, after the search above has used it.
  changes = std::move(fresh);
  refreshed = project_revision;
  if (changes.empty()) {
    selected.reset();
    showing_before = false;
  }
}

std::string clock(double seconds) {
  if (!std::isfinite(seconds)) seconds = 0;
  // Beyond this a second count no longer fits; such times are shown as the largest.
  constexpr double longest = 1e15;
  // Rounding to tenths comes before the split into whole seconds, so a carry reaches the minutes:
  // 59.96 becomes 60 and reads 1:00.
  const double t = std::round(std::clamp(seconds, -longest, longest) * 10) / 10;
  std::int64_t s = 0;
  std::optional<int> tenths;
  if (std::abs(t - std::round(t)) <= 1e-9) {
    s = static_cast<std::int64_t>(std::round(std::max(t, 0.0)));
  } else {
    const double whole = std::floor(t);
    s = static_cast<std::int64_t>(std::max(whole, 0.0));
    // Rounding again is needed because the difference is inexact: 65.3 - 65 comes out just under
    // 0.3, and a plain cast would give 2.
    tenths = static_cast<int>(std::round((t - whole) * 10));
  }
  const std::int64_t h = s / 3600;
  const std::int64_t m = (s / 60) % 60;
  const std::int64_t sec = s % 60;
  std::string text = s < 3600 ? fmt::format("{}:{:02}", m, sec) : fmt::format("{}:{:02}:{:02}", h, m, sec);
  if (tenths) text += fmt::format(".{}", *tenths);
  return text;
}

UndoReach undo_reach(const std::vector<ActivityStep>& steps, std::int64_t revision) {
  // Goes from the newest step back, so the latest step with this revision counts. For steps 3, 5,
  // 8, revision 5 is at index 1 and reaches 3 - 1 = 2 steps, while 8 is the newest.
  for (std::size_t i = steps.size(); i-- > 0;) {
    if (steps[i].revision != revision) continue;
    const auto n = static_cast<std::int64_t>(steps.size() - i);
    return n == 1 ? UndoReach{UndoReach::Kind::Newest, 1} : UndoReach{UndoReach::Kind::Steps, n};
  }
  return UndoReach{};
}

std::string UndoReach::label() const {
  return kind == Kind::Steps ? fmt::format("Undo to here ({} steps)", steps) : std::string("Undo");
}

std::string UndoReach::tip() const {
  switch (kind) {
    case Kind::Newest: return "Undo this change: it's the newest step";
    case Kind::Outside: break;
    case Kind::Steps: {
      // The count includes the change itself, so one less comes after it: 2 steps leave a single
      // "step", 3 leave "2 steps".
      const std::string after = steps == 2 ? std::string("step") : fmt::format("{} steps", steps - 1);
      return fmt::format("Undo is step by step: this change is {} steps back, so this undoes it and the {} after it",
                         steps, after);
    }
  }
  return "This change isn't in this session's undo history (it was made before the project opened)";
}

}  // namespace corvelin::app::timeline

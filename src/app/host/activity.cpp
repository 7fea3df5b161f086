/*
 * Follows the coordinator's undo history with two lists whose ends meet: the newest standing step
 * and the most recently undone one are both last, so undo and redo move one step from one end to
 * the other. Change events enter through record() and must arrive in the order they happened,
 * because an undo or redo does not say which step it means. standing() and agent_steps_since()
 * read the lists to tell what became of an agent's turn. The free functions put steps into words.
 */
#include "app/host/activity.h"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "core/coordinator/project_coordinator.h"
#include "core/files/local_clock.h"
#include "core/review/edit_author.h"

namespace corvelin::app {

namespace {

// A TurnStep has no time, so the three fields that both types share decide.
bool same_step(const ActivityStep& step, const TurnStep& turn) {
  return step.revision == turn.revision && step.label == turn.label && step.author == turn.author;
}

bool is_the_person(std::string_view author) { return author.empty() || author == edit_author::user; }

}  // namespace

std::string ActivityStep::byline(Date now) const {
  const std::string who = is_the_person(author) ? std::string("You") : edit_author::display_name(author);
  if (!at) return fmt::format("{} \u00B7 before this session", who);
  return fmt::format("{} \u00B7 {}", who, when(*at, now));
}

Activity Activity::seeded(const std::vector<Step>& history_newest_first, std::int64_t revision) {
  Activity activity;
  std::int64_t i = 0;
  // Walks the history backwards to store the oldest first: Cut, Title, Trim becomes Trim at -1,
  // Title at -2 and Cut at -3.
  for (auto step = history_newest_first.rbegin(); step != history_newest_first.rend(); ++step, ++i) {
    activity.done_.push_back(ActivityStep{std::nullopt, step->label, step->author, -1 - i});
  }
  activity.revision_ = revision;
  return activity;
}

// The label, author and time are used for an edit alone; undo and redo move the stored step with
// its original values.
void Activity::record(ChangeKind kind, std::int64_t revision, std::string label, std::string author, Date now) {
  revision_ = revision;
  switch (kind) {
    case ChangeKind::edit:
      done_.push_back(ActivityStep{now, std::move(label), std::move(author), revision});
      // The size is above the limit inside this branch, so the subtraction cannot wrap. At 501
      // steps the oldest one goes.
      if (done_.size() > limit)
        done_.erase(done_.begin(), done_.begin() + static_cast<std::ptrdiff_t>(done_.size() - limit));
      undone_.clear();
      return;
    case ChangeKind::undo:
      // Taking from an empty list would be undefined, so an undo with no step left moves nothing,
      // though the revision has already advanced.
      if (!done_.empty()) {
        undone_.push_back(std::move(done_.back()));
        done_.pop_back();
      }
      return;
    case ChangeKind::redo:
      if (!undone_.empty()) {
        done_.push_back(std::move(undone_.back()));
        undone_.pop_back();
      }
      return;
    // Leaves the switch to reach the two clears below, which the other kinds skip by returning.
    case ChangeKind::reload: break;
  }
  done_.clear();
  undone_.clear();
}

Standing Activity::standing(const std::vector<TurnStep>& turn) const {
  if (turn.empty()) return Standing{Standing::Gone{}};
  const TurnStep& first = turn.front();
  // The index is unsigned, so it is compared before it is decremented: the body sees the last
  // index first and 0 last.
  for (std::size_t i = done_.size(); i-- > 0;) {
    if (!same_step(done_[i], first)) continue;
    Standing::Live live;
    // Runs from the newest step down to and including i. With a, b, c standing and a turn of a and
    // b, later becomes c, b, a and others becomes c.
    for (std::size_t j = done_.size(); j-- > i;) {
      const ActivityStep& step = done_[j];
      live.later.push_back(step);
      bool own = false;
      // Compared with the whole turn, since steps by others can lie between the turn's own.
      for (const TurnStep& mine : turn) own = own || same_step(step, mine);
      if (!own) live.others.push_back(step);
    }
    return Standing{std::move(live)};
  }
  // Reached when the turn's first step no longer stands. Undo takes the newest steps first, so a
  // turn that has lost just its later steps was already reported as live.
  for (const ActivityStep& step : undone_) {
    if (same_step(step, first)) return Standing{Standing::Undone{}};
  }
  return Standing{Standing::Gone{}};
}

std::vector<TurnStep> Activity::agent_steps_since(std::int64_t since) const {
  std::vector<TurnStep> steps;
  for (const ActivityStep& step : done_) {
    // A step at exactly since is left out, and a since of 0 or more leaves out the seeded steps,
    // whose revisions are negative.
    if (step.revision <= since || is_the_person(step.author) || step.author == edit_author::system) continue;
    steps.push_back(TurnStep{step.label, step.author, step.revision});
  }
  return steps;
}

std::string when(Date at, Date now) {
  static constexpr std::array<std::string_view, 7> weekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const LocalClock then = local_clock(at);
  const LocalClock today = local_clock(now);
  const std::string clock = fmt::format("{:02}:{:02}", then.hour, then.minute);
  // The year is compared too, because the same day number comes round every year.
  if (then.year == today.year && then.day_of_year == today.day_of_year) return clock;
  // A weekday outside 0 to 6 must not index the array.
  const std::string_view day = then.weekday >= 0 && then.weekday < 7 ? weekdays[then.weekday] : "";
  return fmt::format("{} {}", day, clock);
}

std::string quoted(const std::vector<std::string>& items) {
  switch (items.size()) {
    case 0: return {};
    case 1: return fmt::format("\u201C{}\u201D", items[0]);
    case 2: return fmt::format("\u201C{}\u201D and \u201C{}\u201D", items[0], items[1]);
    default: return fmt::format("\u201C{}\u201D, \u201C{}\u201D and {} more", items[0], items[1], items.size() - 2);
  }
}

std::string later_words(const std::vector<ActivityStep>& steps) {
  std::vector<std::string> own;
  std::vector<std::string> rest;
  for (const ActivityStep& step : steps) {
    (is_the_person(step.author) ? own : rest).push_back(step.label.empty() ? std::string("Edit") : step.label);
  }
  std::string named;
  // The caller passes at least one step, so when one group is empty the other is not.
  if (rest.empty()) {
    named = fmt::format("your own {}", quoted(own));
  } else if (own.empty()) {
    named = fmt::format("{} from after it", quoted(rest));
  } else {
    named = fmt::format("your own {} and {} from after it", quoted(own), quoted(rest));
  }
  return fmt::format(
      "Restoring goes back through the undo history, so it also undoes {}. Redo brings them back until you make a "
      "new edit.",
      named);
}

}  // namespace corvelin::app

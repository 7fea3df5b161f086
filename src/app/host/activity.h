#pragma once
// The activity log of the open project: the edit steps that stand, oldest first, each with who made it,
// when and the revision it produced, and the steps undone that can still be redone. It mirrors the
// coordinator's undo history from the application's side, fed by the coordinator's change events; the
// activity list reads its bylines and the agent panel its turns. It lives as long as the open project and
// is never saved.
//
// The operations on `Activity` are plain; callers hold the shared log's mutex around them (see
// `SharedActivity`). The free functions work on values the caller already holds.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/coordinator/change_event.h"
#include "core/time/date.h"

namespace corvelin {
struct Step;
}  // namespace corvelin

namespace corvelin::app {

struct ActivityStep {
  std::optional<Date> at;  // none for steps from before this session
  std::string label;
  std::string author;         // "user" (or empty) for the person, "system" for the application, else an agent
  std::int64_t revision = 0;  // negative for steps from before this session

  // "{who} · {when}", or "{who} · before this session" for a step without a time.
  std::string byline(Date now) const;

  friend bool operator==(const ActivityStep&, const ActivityStep&) = default;
};

// One step an agent made during one turn, as the agent panel keeps it with the conversation.
struct TurnStep {
  std::string label;
  std::string author;
  std::int64_t revision = 0;

  friend bool operator==(const TurnStep&, const TurnStep&) = default;
};

// Whether a turn still stands.
struct Standing {
  struct Live {
    std::vector<ActivityStep> later;   // from the turn's first step to the newest, newest first
    std::vector<ActivityStep> others;  // the steps of `later` that are not the turn's own
    friend bool operator==(const Live&, const Live&) = default;
  };
  // The turn's first step is among the undone steps.
  struct Undone {
    friend bool operator==(const Undone&, const Undone&) = default;
  };
  // The log no longer has the turn's first step, or the turn has none.
  struct Gone {
    friend bool operator==(const Gone&, const Gone&) = default;
  };

  std::variant<Live, Undone, Gone> value;

  friend bool operator==(const Standing&, const Standing&) = default;
};

class Activity {
 public:
  // At most this many standing steps are kept; older ones are dropped.
  static constexpr std::size_t limit = 500;

  // The undo history (newest first) as steps from before this session: no time, and the revisions -1
  // (the oldest), -2, ... so that none equals a revision made in this session.
  static Activity seeded(const std::vector<Step>& history_newest_first, std::int64_t revision);

  // One change event: an edit appends (and ends every redo), undo and redo move the last step between the
  // lists, a reload empties both.
  void record(ChangeKind kind, std::int64_t revision, std::string label, std::string author, Date now);

  // `turn` in the order its steps were made.
  Standing standing(const std::vector<TurnStep>& turn) const;
  // The agents' standing steps above `since`, oldest first.
  std::vector<TurnStep> agent_steps_since(std::int64_t since) const;

  const std::deque<ActivityStep>& done() const { return done_; }
  const std::vector<ActivityStep>& undone() const { return undone_; }
  // The revision of the last change recorded (at seeding: the coordinator's).
  std::int64_t revision() const { return revision_; }

 private:
  std::deque<ActivityStep> done_;     // oldest first
  std::vector<ActivityStep> undone_;  // the most recently undone last
  std::int64_t revision_ = 0;
};

// The log as the engine host and the agent sessions share it. Lock order: a thread that commits, undoes or
// redoes holds (or has just released) the coordinator's mutex when the host's observer takes this mutex;
// nothing holds this mutex while it takes the coordinator's, and it is held for one operation at a time.
struct SharedActivity {
  std::mutex mutex;
  Activity log;
};

// "HH:MM" on the local clock for a time on the same day as `now`, else "{Sun..Sat} HH:MM".
std::string when(Date at, Date now);

// The texts in curly quotation marks: "“a”", "“a” and “b”", or "“a”, “b” and {n} more".
std::string quoted(const std::vector<std::string>& items);

// The warning before a restore that also takes back `steps` (not empty): the person's own steps and the
// others', each named by its label ("Edit" when it has none).
std::string later_words(const std::vector<ActivityStep>& steps);

}  // namespace corvelin::app

#pragma once
// The three ways the editor's periodic work decides whether to act, so that each tick costs a comparison
// when nothing changed:
//   Throttle   an instant with a "never" state: due when never, or once the period has fully passed
//              (to the nanosecond); running takes the current instant; forcing sets it back to never.
//   RunningFlag  background work started and not reported back yet: a second start is refused.
//   LastSeen   the value seen last: acts only when the current one differs, or nothing was seen yet.

#include <chrono>
#include <optional>
#include <utility>

namespace corvelin::app::editor {

using Instant = std::chrono::steady_clock::time_point;

class Throttle {
 public:
  bool due(Instant now, std::chrono::nanoseconds period) const { return !last_ || now - *last_ >= period; }
  void ran(Instant now) { last_ = now; }
  void force() { last_.reset(); }
  // Runs when due: takes the instant and says so.
  bool take(Instant now, std::chrono::nanoseconds period) {
    if (!due(now, period)) return false;
    ran(now);
    return true;
  }
  bool never() const { return !last_; }

 private:
  std::optional<Instant> last_;
};

class RunningFlag {
 public:
  // Raises the flag; false when it was up already, and the work is not to start again.
  bool start() { return !std::exchange(running_, true); }
  // The work reported back.
  void finish() { running_ = false; }
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

template <class T>
class LastSeen {
 public:
  // Whether `current` differs from the value seen last (or none was); keeps it either way.
  bool changed(const T& current) {
    if (seen_ && *seen_ == current) return false;
    seen_ = current;
    return true;
  }
  void forget() { seen_.reset(); }
  const std::optional<T>& seen() const { return seen_; }

 private:
  std::optional<T> seen_;
};

}  // namespace corvelin::app::editor

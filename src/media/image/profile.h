#pragma once
// A developer's timing profile of read-back frames (present when CORVELIN_CI_PROFILE is set): each frame's
// passes are timed, the times are added to totals per pass label, and every 30th frame (every frame when
// the variable is "frame") a table of the totals goes to standard error. Timing never affects drawing.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::image {

struct PassLabel {
  std::string label;  // "op9", "fused", "blur0", "halve", …
  double texels = 0;  // the target's width × height
};

class Profile {
 public:
  using Writer = std::function<void(std::string_view)>;

  struct Totals {
    std::uint64_t passes = 0;
    double texels = 0;
    double ns = 0;
  };

  // Lines go to `writer`, standard error when none is given.
  explicit Profile(Writer writer = {});

  // One frame's passes and their ticks in nanoseconds (pass i from ticks[2i] to ticks[2i + 1]), waiting
  // to be collected. Replaces a record that was never collected.
  void set_pending(std::vector<PassLabel> passes, std::vector<std::uint64_t> ticks);

  // The pending record's labels, its ticks let go (a frame timed pass by pass takes its own times).
  std::optional<std::vector<PassLabel>> take_pending_labels();

  // Adds the pending frame, with the span from its first pass's start to its last pass's end.
  void collect();

  // Adds one frame's pass times (cut to the shorter of the two lists) and prints the table when due.
  void add(const std::vector<PassLabel>& passes, const std::vector<double>& ns);

  std::uint64_t frames() const;
  double busy_ns() const;
  double span_ns() const;
  std::map<std::string, Totals> by_label() const;

 private:
  struct Pending {
    std::vector<PassLabel> passes;
    std::vector<std::uint64_t> ticks;
  };

  void print(double frame_ns) const;

  Writer writer_;
  mutable std::mutex mutex_;
  std::map<std::string, Totals> by_label_;
  std::uint64_t frames_ = 0;
  double busy_ns_ = 0;
  double span_ns_ = 0;
  std::optional<Pending> pending_;
};

// The value of CORVELIN_CI_PROFILE, or none when it is not set.
std::optional<std::string> profile_switch();

}  // namespace corvelin::image

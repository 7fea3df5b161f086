#pragma once
// What outlives one build of the timeline about each graphic clip's render: when it began, how long it took,
// when it became ready (so the clip flashes for a moment) and whether its graphics changed since; and the
// summary of all render states that the render button tells in one sentence.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/timeline/render_state.h"
#include "media/graphics_cache/render_queue.h"

namespace corvelin::app::timeline {

class RenderTracker {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMadeFor{1700};

  struct Seen {
    std::vector<std::string> keys;
    std::optional<Clock::time_point> started;
    std::optional<std::chrono::nanoseconds> took;
    std::optional<Clock::time_point> made;
    bool was_rendering = false;
    bool changed = false;
  };
  struct Observed {
    std::optional<std::chrono::nanoseconds> since_made;
    std::optional<std::chrono::nanoseconds> took;
    bool changed = false;
    friend bool operator==(const Observed&, const Observed&) = default;
  };

  Observed observe(const std::string& clip, const std::vector<std::string>& keys,
                   const graphics_cache::GraphicEntryState& state, Clock::time_point now);
  void keep_only(const std::function<bool(std::string_view)>& keep);
  bool recently_made(Clock::time_point now) const;
  std::size_t size() const { return seen_.size(); }

 private:
  std::map<std::string, Seen, std::less<>> seen_;
};

struct Overall {
  std::uint64_t rendering = 0;  // queued or rendering
  std::uint64_t failed = 0;
  std::uint64_t not_rendered = 0;
  double fraction = 0;  // of the graphics counted in rendering, 0..1

  // None for no states.
  static std::optional<Overall> of(const std::map<std::string, RenderState, std::less<>>& states);
  std::string text() const;

  friend bool operator==(const Overall&, const Overall&) = default;
};

}  // namespace corvelin::app::timeline

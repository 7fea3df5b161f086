/*
 * Follows each clip's graphics from one observation to the next, and sums up a set of render
 * states in a sentence. An observation first matches the clip's entry to its keys, then applies
 * the queue's state, and last reads its answer from the updated entry. A finish counts as freshly
 * made just when the previous observation of the same keys saw them rendering, so the order of
 * calls matters. The summary keeps nothing between calls.
 */
#include "app/timeline/render_tracker.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

namespace corvelin::app::timeline {
namespace {

using State = graphics_cache::GraphicEntryState;
using std::chrono::nanoseconds;

// A time that lies ahead of now gives an age of 0 instead of a negative one.
nanoseconds age_at(RenderTracker::Clock::time_point from, RenderTracker::Clock::time_point now) {
  return std::max(std::chrono::duration_cast<nanoseconds>(now - from), nanoseconds{0});
}

}  // namespace

RenderTracker::Observed RenderTracker::observe(const std::string& clip, const std::vector<std::string>& keys,
                                               const State& state, Clock::time_point now) {
  const bool rendering = std::holds_alternative<State::Rendering>(state.value);
  auto found = seen_.find(clip);
  if (found == seen_.end()) {
    Seen fresh;
    fresh.keys = keys;
    fresh.was_rendering = rendering;
    found = seen_.emplace(clip, std::move(fresh)).first;
  } else if (found->second.keys != keys) {
    // Other keys mean other graphics: the old time and flash no longer apply, and clearing
    // was_rendering keeps a Ready for the new keys from counting as the end of the old render.
    Seen& s = found->second;
    s.keys = keys;
    s.took.reset();
    s.made.reset();
    s.was_rendering = false;
    s.changed = true;
  }
  Seen& s = found->second;
  if (const auto* r = std::get_if<State::Rendering>(&state.value)) {
    // A start before the clock's epoch cannot be told: the render then counts from now.
    const nanoseconds elapsed = std::max(r->elapsed, nanoseconds{0});
    s.started = now.time_since_epoch() >= elapsed ? now - std::chrono::duration_cast<Clock::duration>(elapsed) : now;
    s.took = elapsed;
    s.changed = false;
    s.was_rendering = true;
  } else if (std::holds_alternative<State::Ready>(state.value)) {
    // Without a render seen just before, the graphics were ready already, and neither a flash nor
    // a time is set.
    if (s.was_rendering) {
      s.made = now;
      if (s.started) s.took = age_at(*s.started, now);
    }
    s.changed = false;
    s.was_rendering = false;
  } else if (std::holds_alternative<State::Queued>(state.value)) {
    // The changed mark is left standing here: waiting in the queue does not yet bring the new
    // graphics.
    s.was_rendering = false;
  } else {
    s.changed = false;
    s.was_rendering = false;
  }
  Observed out;
  // The moment stays stored after the flash ends; the age alone decides whether it is reported.
  if (s.made && age_at(*s.made, now) < kMadeFor) out.since_made = age_at(*s.made, now);
  out.took = s.took;
  out.changed = s.changed;
  return out;
}

// A clip dropped here counts as new when it is next observed, so its render time and flash are
// gone.
void RenderTracker::keep_only(const std::function<bool(std::string_view)>& keep) {
  std::erase_if(seen_, [&](const auto& entry) { return !keep(entry.first); });
}

bool RenderTracker::recently_made(Clock::time_point now) const {
  return std::any_of(seen_.begin(), seen_.end(), [&](const auto& entry) {
    return entry.second.made && age_at(*entry.second.made, now) < kMadeFor;
  });
}

std::optional<Overall> Overall::of(const std::map<std::string, RenderState, std::less<>>& states) {
  if (states.empty()) return std::nullopt;
  Overall o;
  double done = 0;
  double frames = 0;
  for (const auto& [clip, state] : states) {
    switch (state.phase) {
      case RenderPhase::Queued:
      case RenderPhase::Rendering:
        ++o.rendering;
        done += static_cast<double>(state.done);
        frames += static_cast<double>(state.frames);
        break;
      case RenderPhase::Failed: ++o.failed; break;
      case RenderPhase::NotRendered: ++o.not_rendered; break;
      case RenderPhase::Rendered:
      case RenderPhase::JustRendered: break;
    }
  }
  // Without frame counts there is nothing to divide by: waiting work then reads as 0 and no work
  // as complete.
  if (frames > 0) {
    o.fraction = std::clamp(done / frames, 0.0, 1.0);
  } else {
    o.fraction = o.rendering > 0 ? 0.0 : 1.0;
  }
  return o;
}

std::string Overall::text() const {
  const std::string tail = failed > 0 ? fmt::format(" · {} failed", failed) : std::string();
  if (rendering > 0) {
    // Rounding down keeps 100% for a fraction of 1: 0.996 reads 99%.
    return fmt::format("Rendering {} {} · {}%{}", rendering, rendering == 1 ? "graphic" : "graphics",
                       static_cast<std::uint64_t>(std::floor(fraction * 100)), tail);
  }
  if (failed > 0) return fmt::format("{} couldn't render", failed);
  if (not_rendered > 0) return fmt::format("{} not rendered", not_rendered);
  return "All graphics rendered";
}

}  // namespace corvelin::app::timeline

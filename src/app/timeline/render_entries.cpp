/*
 * Works out, for each clip of a scene, how far the rendering of its graphics has come. The
 * graphics are listed from the scene, the queue gives one state for each, and entries_of gathers
 * them by clip, with combined() folding them into a single state. clip_entries does this once;
 * KeptEntries::read keeps the list between calls and rebuilds the entries only when the scene or a
 * state has changed. queue_places is separate and ranks waiting clips by their distance from a
 * point in time.
 */
#include "app/timeline/render_entries.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <utility>
#include <variant>

#include "media/render/scene/render_scene.h"

namespace corvelin::app::timeline {
namespace {

using State = GraphicEntryState;

class SharedQueue final : public RenderQueueSeam {
 public:
  std::vector<State> entry_states(const std::vector<graphics::SceneGraphic>& graphics) override {
    return graphics_cache::GraphicRenderQueue::shared().entry_states(graphics);
  }
  void stop(const std::vector<std::string>& keys) override { graphics_cache::GraphicRenderQueue::shared().stop(keys); }
  void retry(const std::vector<std::string>& keys) override {
    graphics_cache::GraphicRenderQueue::shared().retry(keys);
  }
};

template <class T>
bool holds(const State& s) {
  return std::holds_alternative<T>(s.value);
}

// Saturating, so outside counts never overflow.
std::int64_t sum_held(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // A sum can only overflow when both numbers have the same sign, so the sign of b tells which
  // limit to return.
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
  return sum;
}

double fraction_of(const GraphicEntry& g) {
  if (const auto* stopped = std::get_if<State::Stopped>(&g.state.value)) {
    // Avoids dividing by zero. Otherwise 30 frames done of 120 give 0.25, and the clamp holds odd
    // counts within 0 to 1.
    if (g.frames <= 0) return 0;
    return std::clamp(static_cast<double>(stopped->done) / static_cast<double>(g.frames), 0.0, 1.0);
  }
  if (holds<State::Ready>(g.state)) return 1;
  return g.state.fraction().value_or(0);
}

}  // namespace

std::shared_ptr<RenderQueueSeam> RenderQueueSeam::shared() { return std::make_shared<SharedQueue>(); }

// Precedence: the first failure, then all ready, all idle, any stopped, any rendering or ready,
// and queued for the rest. No graphics count as ready, and a single one keeps its state as it is.
State combined(const std::vector<GraphicEntry>& graphics) {
  if (graphics.empty()) return State{State::Ready{}};
  if (graphics.size() == 1) return graphics.front().state;
  for (const GraphicEntry& g : graphics) {
    if (holds<State::Failed>(g.state)) return g.state;
  }
  const auto all = [&](auto test) { return std::all_of(graphics.begin(), graphics.end(), test); };
  if (all([](const GraphicEntry& g) { return holds<State::Ready>(g.state); })) return State{State::Ready{}};
  if (all([](const GraphicEntry& g) { return holds<State::Idle>(g.state); })) return State{State::Idle{}};
  std::int64_t total = 0;
  std::int64_t done = 0;
  std::chrono::nanoseconds longest{0};
  bool stopped = false;
  bool moving = false;
  for (const GraphicEntry& g : graphics) {
    total = sum_held(total, g.frames);
    if (const auto* s = std::get_if<State::Stopped>(&g.state.value)) {
      done = sum_held(done, s->done);
      stopped = true;
    } else if (const auto* r = std::get_if<State::Rendering>(&g.state.value)) {
      done = sum_held(done, r->done);
      longest = std::max(longest, r->elapsed);
      moving = true;
    } else if (holds<State::Ready>(g.state)) {
      // A ready graphic counts as wholly done. Ready with 100 frames beside 20 done of 50 gives
      // Rendering with 120 of 150.
      done = sum_held(done, g.frames);
      moving = true;
    }
  }
  if (stopped) return State{State::Stopped{done, total}};
  if (moving) return State{State::Rendering{done, total, longest}};
  return State{State::Queued{}};
}

namespace {

// Both pointers lead into the scene, which must outlive the list.
struct Pair {
  const std::string* clip;
  const graphics::SceneGraphic* graphic;
};

template <class Listed>
std::vector<Listed> graphics_of(const RenderScene& scene) {
  std::vector<Listed> listed;
  for (const auto& [id, clip] : scene.clips) {
    for (const graphics::SceneGraphic* g : clip.all_graphics()) listed.push_back(Listed{&id, g});
  }
  return listed;
}

template <class Listed>
std::vector<graphics::SceneGraphic> copies_of(const std::vector<Listed>& listed) {
  std::vector<graphics::SceneGraphic> graphics;
  graphics.reserve(listed.size());
  for (const Listed& l : listed) graphics.push_back(*l.graphic);
  return graphics;
}

template <class Listed>
Entries entries_of(const std::vector<Listed>& listed, const std::vector<State>& states) {
  Entries entries;
  std::map<std::string, std::vector<GraphicEntry>, std::less<>> by_clip;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const graphics::SceneGraphic& g = *listed[i].graphic;
    // States match graphics by position; a graphic beyond the end of the states counts as idle.
    const GraphicEntry entry{g.frames, i < states.size() ? states[i] : State{State::Idle{}}};
    ClipEntries& clip = entries[*listed[i].clip];
    clip.keys.push_back(g.key);
    clip.fractions.push_back(fraction_of(entry));
    // The sum is unsigned, so a negative count adds nothing instead of wrapping round.
    clip.frames += g.frames > 0 ? static_cast<std::uint64_t>(g.frames) : 0;
    if (g.renderer && g.renderer->name() == "hyperframes") {
      clip.needs_renderer = true;
      clip.live = false;
    }
    by_clip[*listed[i].clip].push_back(entry);
  }
  // Only now is each clip's list complete, so the states are combined after the loop.
  for (auto& [id, clip] : entries) clip.state = combined(by_clip[id]);
  return entries;
}

}  // namespace

Entries clip_entries(const RenderScene& scene, RenderQueueSeam& queue) {
  const std::vector<Pair> listed = graphics_of<Pair>(scene);
  if (listed.empty()) return {};
  return entries_of(listed, queue.entry_states(copies_of(listed)));
}

const Entries& KeptEntries::read(const std::shared_ptr<const RenderScene>& scene, RenderQueueSeam& queue) {
  // Scenes are compared by pointer. Keeping scene_ also keeps alive what listed_ points to.
  const bool same_scene = read_ && scene == scene_;
  if (!same_scene) {
    scene_ = scene;
    listed_ = scene ? graphics_of<Listed>(*scene) : std::vector<Listed>{};
    graphics_ = copies_of(listed_);
  }
  // The queue is asked on every read, since states move on while the scene stays the same.
  std::vector<State> states = listed_.empty() ? std::vector<State>{} : queue.entry_states(graphics_);
  changed_ = !same_scene || states != states_;
  if (changed_) {
    Entries entries = listed_.empty() ? Entries{} : entries_of(listed_, states);
    // Different states or a new scene may still give equal entries, and then no change is
    // reported. The comparison must come before the move.
    changed_ = !read_ || entries != entries_;
    entries_ = std::move(entries);
    states_ = std::move(states);
  }
  read_ = true;
  return entries_;
}

std::map<std::string, std::size_t, std::less<>> queue_places(std::vector<Waiting> waiting, double p) {
  const auto distance = [p](const Waiting& w) {
    if (w.start <= p && p < w.end) return 0.0;
    if (p <= w.start) return w.start - p;
    // Time already passed counts double. With p at 10, a clip from 12 to 15 and one from 5 to 9
    // are both at distance 2, and the clip id decides.
    return (p - w.end) * 2;
  };
  std::vector<std::pair<double, const Waiting*>> order;
  order.reserve(waiting.size());
  for (const Waiting& w : waiting) order.emplace_back(distance(w), &w);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    // strong_order ranks all doubles, NaN included, which keeps the sort's ordering valid.
    if (const auto c = std::strong_order(a.first, b.first); c != 0) return c < 0;
    return a.second->clip < b.second->clip;
  });
  std::map<std::string, std::size_t, std::less<>> places;
  // Places count from 1. A clip that waits more than once keeps its nearest place.
  for (std::size_t i = 0; i < order.size(); ++i) places.emplace(order[i].second->clip, i + 1);
  return places;
}

}  // namespace corvelin::app::timeline

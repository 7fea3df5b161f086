/*
 * Keeps at most one due time and draws when its wake-up arrives on the main thread. A request
 * becomes an earliest time, counted from the last frame, and goes to schedule, which queues a
 * wake-up carrying a generation number.
 */
#include "ui/window/frame_pacer.h"

#include <algorithm>
#include <utility>

namespace corvelin::ui {

// What the work queued on the dispatcher reaches, while the pacer lives.
struct FramePacer::Shared {
  std::function<void()> draw;
  std::optional<Instant> due;
  std::optional<Instant> last_frame;
  std::uint64_t generation = 0;  // of the latest scheduling; earlier wake-ups find it changed
  Delay refresh = Delay::from_nanoseconds(1'000'000'000 / 60);
  Delay min_interval;

  void fire(std::uint64_t scheduled) {
    if (scheduled != generation || !due) return;
    // Cleared before drawing: a past time left here would make schedule turn away later requests.
    due.reset();
    draw();
  }
};

FramePacer::FramePacer(Dispatcher& dispatcher, std::function<void()> draw)
    : dispatcher_(dispatcher), shared_(std::make_shared<Shared>()) {
  shared_->draw = std::move(draw);
}

FramePacer::~FramePacer() = default;

void FramePacer::set_refresh_interval(Delay interval) { shared_->refresh = interval; }

void FramePacer::set_min_interval(Delay interval) { shared_->min_interval = interval; }

Delay FramePacer::refresh_interval() const { return shared_->refresh; }

std::optional<Instant> FramePacer::due() const { return shared_->due; }

Instant FramePacer::earliest(Delay interval) const {
  const Instant now = dispatcher_.now();
  if (!shared_->last_frame) return now;
  return std::max(now, later(*shared_->last_frame, interval));
}

void FramePacer::request_frame() { schedule(earliest(shared_->min_interval)); }

void FramePacer::request_animation_frame() {
  const Delay refresh = shared_->refresh;
  const Delay least = shared_->min_interval;
  schedule(earliest(least.total_nanoseconds() > refresh.total_nanoseconds() ? least : refresh));
}

void FramePacer::request_frame_after(Delay interval) {
  const Delay least = shared_->min_interval;
  schedule(earliest(least.total_nanoseconds() > interval.total_nanoseconds() ? least : interval));
}

void FramePacer::frame_began() {
  shared_->last_frame = dispatcher_.now();
  // A wake-up still queued now finds no due time and an older generation, and draws nothing.
  shared_->due.reset();
  ++shared_->generation;
}

void FramePacer::schedule(Instant at) {
  // A frame due no later serves this request too. An earlier time takes over: with an animation
  // frame due at 16 ms, a request for 6 ms raises the generation, and the 16 ms wake-up does
  // nothing.
  if (shared_->due && *shared_->due <= at) return;
  shared_->due = at;
  const std::uint64_t generation = ++shared_->generation;
  // Queued work may outlive the pacer; the weak pointer then makes it do nothing, and once locked
  // it keeps the state alive through the draw.
  auto fire = [weak = std::weak_ptr<Shared>(shared_), generation] {
    if (auto shared = weak.lock()) shared->fire(generation);
  };
  const Instant now = dispatcher_.now();
  if (at <= now) return dispatcher_.dispatch_on_main_thread(std::move(fire));
  // Delayed work runs off the main thread; it only hands the frame over.
  dispatcher_.dispatch_after(Delay::from_nanoseconds(std::chrono::nanoseconds(at - now).count()),
                             [dispatcher = &dispatcher_, fire = std::move(fire)]() mutable {
                               dispatcher->dispatch_on_main_thread(std::move(fire));
                             });
}

}  // namespace corvelin::ui

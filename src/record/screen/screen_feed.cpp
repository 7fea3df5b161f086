/*
 * Carries screen samples from an X11 capture stream to a take or to a shared hub, and notices when
 * the recorded window or display disappears. ScreenOutput sorts each sample into a call on
 * ScreenDeliver, which forwards it to a take's source or to a ScreenHub; the hub passes it on to a
 * preview, a tap and an attached take. ScreenCaptureFeed owns the stream and a watch thread that
 * polls the X server. Feed, output and watch share one stopped flag per start, so a requested stop
 * isn't taken for a loss.
 */
#include "record/screen/screen_feed.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "core/host_clock.h"
#include "core/overloaded.h"
#include "core/thread_name.h"
#include "record/capture/preview/preview_sink.h"
#include "record/screen/screen_source.h"
#include "record/screen/x11_content.h"
#include "record/take/take_clock.h"

namespace corvelin::record::screen {
namespace {

// Also bounds how long a vanished window or display goes unasked about: a quarter of a second plus
// the time of the query.
constexpr auto kWatchEvery = std::chrono::milliseconds(250);
constexpr std::string_view kWindowClosedSentence = "The window being recorded was closed.";
constexpr std::string_view kDisplayGoneSentence = "The display being recorded went away.";

// The recorded thing of a target: which kind, and its display or window id.
std::pair<std::size_t, std::uint32_t> recorded(const ScreenTarget& target) {
  // The kind is part of the pair because the numbers alone can coincide: window 5 and display 5
  // must not compare equal.
  return {target.index(), std::visit(Overloaded{[](const screen_target::Window& t) { return t.window_id; },
                                                [](const auto& t) { return t.display_id; }},
                                     target)};
}

// Whether what the target records is still there; true when the server can't be asked.
bool still_there(XConnection& x, const ScreenTarget& target) {
  if (const auto* window = std::get_if<screen_target::Window>(&target)) return window_known(x, window->window_id);
  // Windows have returned above, so the second value is a display id here.
  return display_online(x, recorded(target).second);
}

std::string_view loss_of(const ScreenTarget& target) {
  return std::holds_alternative<screen_target::Window>(target) ? kWindowClosedSentence : kDisplayGoneSentence;
}

std::string size_text(std::pair<std::uint32_t, std::uint32_t> size) {
  return fmt::format("({}, {})", size.first, size.second);
}

}  // namespace

ScreenDeliver ScreenDeliver::to_source(std::shared_ptr<ScreenSourceShared> source) {
  return ScreenDeliver(Target(std::move(source)));
}

ScreenDeliver ScreenDeliver::to_hub(std::shared_ptr<ScreenHub> hub) { return ScreenDeliver(Target(std::move(hub))); }

void ScreenDeliver::frame_pixels(std::uint32_t width, std::uint32_t height, Time time, const std::uint8_t* pixels,
                                 std::size_t byte_count, std::size_t bytes_per_row) const {
  std::visit([&](const auto& target) { target->frame_pixels(width, height, time, pixels, byte_count, bytes_per_row); },
             target_);
}

void ScreenDeliver::tap(const BgraImage& picture, Time time) const {
  // A take's source records what it was handed already; only the room's hub has a tap.
  if (const auto* hub = std::get_if<std::shared_ptr<ScreenHub>>(&target_)) (*hub)->tap(picture, time);
}

void ScreenDeliver::still(Time time) const {
  std::visit([&](const auto& target) { target->still(time); }, target_);
}

void ScreenDeliver::gone(const std::string& reason) const {
  std::visit(Overloaded{[&](const std::shared_ptr<ScreenSourceShared>& source) { source->end(reason); },
                        [&](const std::shared_ptr<ScreenHub>& hub) { hub->gone(reason); }},
             target_);
}

void ScreenDeliver::ignored() const {
  std::visit([](const auto& target) { target->ignored(); }, target_);
}

void ScreenDeliver::arrived(double latency) const {
  std::visit([&](const auto& target) { target->arrived(latency); }, target_);
}

void ScreenHub::frame_pixels(std::uint32_t width, std::uint32_t height, Time time, const std::uint8_t* pixels,
                             std::size_t byte_count, std::size_t bytes_per_row) {
  std::shared_ptr<PreviewSink> preview;
  {
    // Only the pointer is copied under the lock, so the preview's own work doesn't hold up whoever
    // attaches or detaches a take.
    const std::lock_guard lock(state_.mutex);
    preview = state_.preview;
  }
  // The preview is asked whether it is due before it is offered anything, and a picture without
  // pixels is never offered to it, though the take below still gets the call.
  if (preview && pixels != nullptr && preview->due(time))
    preview->offer_bgra(width, height, time, std::span<const std::uint8_t>(pixels, byte_count), bytes_per_row);
  // Held while the take is handed the picture, so it can't be detached halfway.
  const std::lock_guard lock(state_.mutex);
  if (state_.deliver) state_.deliver->frame_pixels(width, height, time, pixels, byte_count, bytes_per_row);
}

void ScreenHub::tap(const BgraImage& picture, Time time) {
  std::shared_ptr<ScreenTap> tap;
  {
    const std::lock_guard lock(state_.mutex);
    // The tap runs after the lock is released. One that is replaced meanwhile may still get this
    // picture, and the shared pointer keeps it alive until then.
    tap = state_.tap;
  }
  if (tap) tap->frame(picture, time);
}

void ScreenHub::still(Time time) {
  // Held through the call, as for pictures, so a detached take gets no late still moment. With no
  // take attached the moment is dropped.
  const std::lock_guard lock(state_.mutex);
  if (state_.deliver) state_.deliver->still(time);
}

void ScreenHub::ignored() {
  const std::lock_guard lock(state_.mutex);
  if (state_.deliver) state_.deliver->ignored();
}

void ScreenHub::arrived(double latency) {
  const std::lock_guard lock(state_.mutex);
  if (state_.deliver) state_.deliver->arrived(latency);
}

ScreenOutput::ScreenOutput(ScreenDeliver deliver, ScreenTarget target, std::shared_ptr<std::atomic<bool>> stopped,
                           std::string display)
    : deliver_(std::move(deliver)),
      target_(std::move(target)),
      stopped_(std::move(stopped)),
      display_(std::move(display)) {}

// Complete samples go out as picture, tap and latency, in that order; idle, blank and suspended
// ones become still moments; the others are reported as ignored.
void ScreenOutput::sample(const ScreenSample& sample) {
  const auto status = frame_status(sample);
  // A time that is NaN or infinite has to be caught before it is converted to a take time.
  if (!status || !std::isfinite(sample.seconds)) return deliver_.ignored();
  const Time time = take_time_of_seconds(sample.seconds);
  switch (status->kind) {
    case FrameKind::complete: break;
    case FrameKind::idle:
    case FrameKind::blank:
    case FrameKind::suspended: return deliver_.still(time);
    default: return deliver_.ignored();
  }
  const BgraImage* image = sample.image;
  if (image == nullptr) return deliver_.ignored();
  // An image can come without readable pixels. It then skips this call but still reaches the tap
  // and counts as arrived.
  if (image->pixels != nullptr)
    deliver_.frame_pixels(image->width, image->height, time, image->pixels, image->byte_count, image->bytes_per_row);
  deliver_.tap(*image, time);
  // A sample stamped 12.000 and handed on at 12.015 gives a latency of 0.015 seconds.
  deliver_.arrived(host_seconds() - sample.seconds);
}

void ScreenOutput::stopped(std::string reason, int code) {
  // stop() sets this flag before it halts the stream, so the end it causes stays silent.
  if (stopped_->load()) return;
  // With the server gone there is nothing to ask about the target, so the stream's own reason is
  // passed on.
  if (code == kConnectionLost) return deliver_.gone(reason);
  auto x = XConnection::open(display_);
  // The target is still there, so the stream failed for another reason and that reason is told; a
  // closed window gets the plain sentence below instead.
  if (x && still_there(**x, target_)) return deliver_.gone(reason);
  deliver_.gone(std::string(loss_of(target_)));
}

// The watch thread's stop channel.
struct ScreenCaptureFeed::Watch {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
};

// size_ is read from settings_, which must therefore be initialized first.
ScreenCaptureFeed::ScreenCaptureFeed(ScreenPlan plan, ScreenTarget target, ScreenSourceOptions options)
    : settings_(std::move(plan.settings)),
      size_note_(std::move(plan.size_note)),
      size_{settings_.width, settings_.height},
      target_(std::move(target)),
      options_(std::move(options)),
      filter_(std::move(plan.filter)) {}

ScreenCaptureFeed::~ScreenCaptureFeed() { stop(); }

Result<std::unique_ptr<ScreenCaptureFeed>, std::string> ScreenCaptureFeed::create(ScreenTarget target,
                                                                                  ScreenSourceOptions options) {
  // Planned before anything is moved, since the constructor call below takes over both target and
  // options. A failed plan creates no feed.
  auto planned = plan(target, options);
  if (!planned) return unexpected(std::move(planned.error()));
  return std::unique_ptr<ScreenCaptureFeed>(
      new ScreenCaptureFeed(std::move(*planned), std::move(target), std::move(options)));
}

ScreenTarget ScreenCaptureFeed::target() {
  const std::lock_guard lock(target_mutex_);
  return target_;
}

Result<void, std::string> ScreenCaptureFeed::keep_out(const std::vector<std::uint32_t>& ids,
                                                      std::optional<ContentScope> scope) {
  return refilter(keeping_out(target(), ids), std::move(scope));
}

// Checks and plans first, then changes the running stream, and stores the new filter, options and
// target last. An error on the way returns with the stored values as they were, so a later start
// uses the old ones.
Result<void, std::string> ScreenCaptureFeed::refilter(const ScreenTarget& new_target,
                                                      std::optional<ContentScope> scope) {
  // Compares only kind and id, so targets that differ just in what they keep out pass.
  if (recorded(target()) != recorded(new_target))
    return unexpected(std::string("A capture can only change what it keeps out, not what it records."));
  ScreenSourceOptions options;
  {
    const std::lock_guard lock(options_mutex_);
    // Worked on as a copy, so a new scope is adopted only if everything below succeeds.
    options = options_;
  }
  if (scope) options.scope = std::move(*scope);
  auto planned = plan(new_target, options);
  if (!planned) return unexpected(std::move(planned.error()));
  const std::pair<std::uint32_t, std::uint32_t> new_size{planned->settings.width, planned->settings.height};
  // The size was fixed at construction and the stream was given it at start. A plan that goes from
  // (1920, 1080) to (1280, 720) is refused.
  if (new_size != size_)
    return unexpected(fmt::format("The capture's size would change ({} to {}): the filter wasn't changed.",
                                  size_text(size_), size_text(new_size)));
  {
    const std::lock_guard lock(running_mutex_);
    if (running_) {
      if (auto changed = running_->stream->update_filter(planned->filter); !changed) return changed;
      // Counts only changes a running stream accepted; a change made while stopped just waits for
      // the next start.
      stream_filter_changes_.fetch_add(1);
    }
  }
  {
    const std::lock_guard lock(filter_mutex_);
    filter_ = std::move(planned->filter);
  }
  {
    const std::lock_guard lock(options_mutex_);
    options_ = std::move(options);
  }
  const std::lock_guard lock(target_mutex_);
  target_ = new_target;
  return {};
}

Result<void, std::string> ScreenCaptureFeed::keep_windows_out(const std::vector<std::uint32_t>& ids) {
  const ScreenTarget current = target();
  // A window target has nothing to keep out, so the request counts as fulfilled.
  if (std::holds_alternative<screen_target::Window>(current)) return {};
  const bool same = std::visit(
      Overloaded{[](const screen_target::Window&) { return true; }, [&](const auto& t) { return t.keep_out == ids; }},
      current);
  // An unchanged list returns before any planning or call to the stream.
  if (same) return {};
  return keep_out(ids, std::nullopt);
}

Result<void, std::string> ScreenCaptureFeed::start(ScreenDeliver deliver) {
  // A second start replaces the first capture.
  stop();
  // The output and the watch keep this snapshot. It stays right while they run because refilter()
  // refuses to change the recorded kind or id.
  const ScreenTarget watched = target();
  std::string display;
  {
    const std::lock_guard lock(options_mutex_);
    display = options_.display;
  }
  // A new flag for each start: a late callback of an earlier stream still sees its own flag set.
  auto stopped = std::make_shared<std::atomic<bool>>(false);
  Filter filter;
  {
    const std::lock_guard lock(filter_mutex_);
    // Copied, as the stream takes its filter over and the next start needs it again.
    filter = filter_;
  }
  auto stream = Stream::create(display, std::move(filter), settings_,
                               std::make_unique<ScreenOutput>(deliver, watched, stopped, display));
  // On failure no thread exists yet and running_ is still empty, so there is nothing to undo.
  if (auto started = stream->call(true); !started) return started;

  auto watch = std::make_shared<Watch>();
  std::thread thread;
  // std::thread throws when the system can't provide one. The stream already runs by then, so the
  // handler stops it before returning the error.
  try {
    thread = std::thread([watch, watched, stopped, deliver, display] {
      name_this_thread("corvelin-record screen watch");
      auto x = XConnection::open(display);
      std::unique_lock lock(watch->mutex);
      for (;;) {
        // wait_for returns the predicate's value: true means stop was asked, false that the
        // interval passed and it is time to look.
        if (watch->wake.wait_for(lock, kWatchEvery, [&] { return watch->stop; })) return;
        // Without a connection of its own the watch can only wait: the stream tells a lost server.
        if (stopped->load() || !x || (*x)->broken()) continue;
        // The query goes to the server and may take a while; stop() needs this mutex to set its
        // flag.
        lock.unlock();
        const bool there = still_there(**x, watched);
        lock.lock();
        // Both flags are read again because a stop may have come during the query. A loss is
        // reported once, then the watch ends.
        if (!there && !stopped->load() && !watch->stop) {
          deliver.gone(std::string(loss_of(watched)));
          return;
        }
      }
    });
  } catch (const std::system_error& failure) {
    (void)stream->call(false);
    return unexpected(failure.code().message());
  }
  const std::lock_guard lock(running_mutex_);
  running_ = Running{std::move(stream), std::move(watch), std::move(thread), std::move(stopped)};
  return {};
}

void ScreenCaptureFeed::stop() {
  std::optional<Running> running;
  {
    const std::lock_guard lock(running_mutex_);
    // Emptying running_ under the lock makes a second stop a no-op, and the join below then
    // doesn't hold running_mutex_.
    running.swap(running_);
  }
  if (!running) return;
  // Set first, so neither the watch nor the stream's own stop reports this stop as a loss.
  running->stopped->store(true);
  {
    const std::lock_guard lock(running->watch->mutex);
    // Changed under the mutex, so the watch can't miss it between testing the flag and going to
    // sleep.
    running->watch->stop = true;
    running->watch->wake.notify_all();
  }
  if (running->watch_thread.joinable()) running->watch_thread.join();
  // A failure is only printed, since stop() returns nothing and the destructor calls it too; the
  // stream is released either way.
  if (auto stopped = running->stream->call(false); !stopped)
    std::fprintf(stderr, "corvelin-record: %s\n", stopped.error().c_str());
  running->stream.reset();
}

// sharing_ is given the hub's state and a deliver aimed at the same hub, so what the feed sends
// meets the sinks set in that state. hub_ must be initialized before it.
SharedScreenFeed::SharedScreenFeed(std::shared_ptr<ScreenFeed> feed)
    : hub_(std::make_shared<ScreenHub>()),
      sharing_(std::move(feed), hub_->state_, ScreenDeliver::to_hub(hub_), Input::screen_picture) {}

std::shared_ptr<SharedScreenFeed> SharedScreenFeed::create(std::shared_ptr<ScreenFeed> feed) {
  return std::shared_ptr<SharedScreenFeed>(new SharedScreenFeed(std::move(feed)));
}

}  // namespace corvelin::record::screen

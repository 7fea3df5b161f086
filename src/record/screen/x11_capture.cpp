/*
 * Captures an X display on a thread of its own and hands the outcome of each tick to an output
 * handler. The calling side and the thread meet in one shared control block: a caller changes it
 * under its mutex, wakes the thread and waits a limited time for the answer. The thread opens the
 * connection and makes the grabber before it reports its start, then ticks at the frame interval
 * until it is told to stop or the grabber says that the content is gone. The handler runs on that
 * thread with the mutex free.
 */
#include "record/screen/x11_capture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/host_clock.h"
#include "core/overloaded.h"
#include "core/thread_name.h"
#include "record/screen/x11_grabber.h"

namespace corvelin::record::screen {
namespace {

// The time-out sentences below spell out these 10 s, so they change together.
constexpr auto kAnswerWait = std::chrono::seconds(10);

std::vector<std::uint32_t> ids_of(const std::vector<ScWindow>& windows) {
  std::vector<std::uint32_t> ids;
  ids.reserve(windows.size());
  for (const ScWindow& window : windows) ids.push_back(window.id);
  return ids;
}

// A value of 1 at a timescale of 30 gives about 33.3 ms; 1 at 1000 is held at 1/240 s, and a zero
// or negative part falls back to 1/60 s.
std::chrono::steady_clock::duration interval_of(const FrameInterval& interval) {
  const double seconds = interval.timescale > 0 && interval.value > 0
                             ? static_cast<double>(interval.value) / static_cast<double>(interval.timescale)
                             : 1.0 / 60.0;
  // Never faster than 240 pictures a second, never slower than one.
  const double bounded = std::clamp(seconds, 1.0 / 240.0, 1.0);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(bounded));
}

}  // namespace

Filter display_excluding(const ScDisplay& display, const std::vector<ScWindow>& excluded,
                         const std::vector<std::int32_t>& excluded_processes) {
  return DisplayExcluding{display, ids_of(excluded), excluded_processes};
}

Filter display_including(const ScDisplay& display, const std::vector<ScApplication>& applications,
                         const std::vector<ScWindow>& excepting, const std::vector<std::int32_t>& excepted_processes) {
  return DisplayIncluding{display, applications, ids_of(excepting), excepted_processes};
}

Filter window_filter(const ScWindow& window) { return WindowOnly{window}; }

// The origin is 0, 0 wherever the content lies: a window of 800 by 600 at 100, 50 gives 0, 0, 800,
// 600. The generic branch serves the filters that have a `display`.
Rect content_rect(const Filter& filter) {
  return std::visit(Overloaded{[](const WindowOnly& f) {
                                 return Rect{0, 0, f.window.frame.width, f.window.frame.height};
                               },
                               [](const auto& f) {
                                 return Rect{0, 0, f.display.frame.width, f.display.frame.height};
                               }},
                    filter);
}

double point_pixel_scale(const Filter&) { return 1.0; }

// The number is the index into the table, so the table's order is the mapping and the bound must
// match its length: 1 is idle, while 6 and -1 become `other` and keep their number.
FrameStatus frame_status_of(std::int64_t number) {
  static constexpr FrameKind kKinds[] = {FrameKind::complete,  FrameKind::idle,    FrameKind::blank,
                                         FrameKind::suspended, FrameKind::started, FrameKind::stopped};
  if (number >= 0 && number < 6) return {kKinds[number], number};
  return {FrameKind::other, number};
}

std::optional<FrameStatus> frame_status(const ScreenSample& sample) {
  if (!sample.status) return std::nullopt;
  return frame_status_of(*sample.status);
}

// The known codes have their own sentence and ignore the text. Another code, say 42 without a
// text, gives "The screen recording stopped (X11 42)."
std::string stop_reason(int code, std::string_view text) {
  switch (code) {
    case kDisplayGone: return "The display being recorded went away.";
    case kWindowClosed: return "The window being recorded was closed.";
    case kConnectionLost: return std::string(kConnectionLostSentence);
    default: break;
  }
  if (!text.empty()) return fmt::format("The screen recording stopped: {} (X11 {}).", text, code);
  return fmt::format("The screen recording stopped (X11 {}).", code);
}

// What the stream and its capture thread share. The thread owns the connection; the stream asks it to stop or to
// take a filter and waits for its answer.
struct Stream::Control {
  // These first three are set before the thread exists and then used by it alone, so they need no
  // lock.
  std::string display;
  StreamSettings settings;
  std::unique_ptr<OutputHandler> handler;

  // Guards everything from the filter down. The one condition variable serves both directions, so
  // each waiter checks its own condition and wake-ups go to all.
  std::mutex mutex;
  std::condition_variable changed;
  Filter filter;
  std::uint64_t filters_asked = 0;    // filters handed to the thread
  std::uint64_t filters_applied = 0;  // filters the thread took
  bool stop = false;
  bool started = false;  // the thread answered its start
  std::optional<std::string> start_error;
  bool finished = false;  // the thread ended
  // Holds a value until `call` joins or detaches the thread, even when the thread has already
  // ended by itself.
  std::optional<std::thread> thread;

  Control(std::string d, Filter f, StreamSettings s, std::unique_ptr<OutputHandler> h)
      : display(std::move(d)), settings(std::move(s)), handler(std::move(h)), filter(std::move(f)) {}

  void run() {
    name_this_thread("corvelin-record screen");
    const auto answer_start = [&](std::optional<std::string> error) {
      const std::lock_guard lock(mutex);
      started = true;
      start_error = std::move(error);
      changed.notify_all();
    };
    const auto end = [&] {
      const std::lock_guard lock(mutex);
      finished = true;
      changed.notify_all();
    };
    auto x = XConnection::open(display);
    if (!x) {
      answer_start(std::move(x.error()));
      return end();
    }
    Filter current;
    std::uint64_t taken = 0;
    {
      // Filter and count are taken together, so a filter set before the start counts as applied
      // and the loop doesn't take it again.
      const std::lock_guard lock(mutex);
      current = filter;
      taken = filters_asked;
      filters_applied = taken;
    }
    auto grabber = Grabber::create(**x, current, settings.shows_cursor);
    if (!grabber) {
      answer_start(std::move(grabber.error()));
      return end();
    }
    answer_start(std::nullopt);

    const auto interval = interval_of(settings.frame_interval);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::unique_lock lock(mutex);
        // Sleeps until the next picture is due, but wakes early for a stop or a new filter.
        changed.wait_until(lock, next, [&] { return stop || filters_asked != taken; });
        if (stop) break;
        if (filters_asked != taken) {
          current = filter;
          taken = filters_asked;
          // Reported before the grabber has the filter, yet the next tick already uses it, since
          // both happen on this thread. The lock is released first so that callers don't wait for
          // the grabber's work.
          filters_applied = taken;
          changed.notify_all();
          lock.unlock();
          (*grabber)->set_filter(current);
          continue;
        }
      }
      // Counting from the due time keeps the beat steady. At 100 ms, a tick due at 0 that starts
      // at 30 leaves the next due at 100; one that starts at 250 moves it to 250.
      next += interval;
      // A thread that fell behind goes on from now instead of catching up with pictures nobody waits for.
      if (const auto now = std::chrono::steady_clock::now(); now > next + interval) next = now;

      const double seconds = host_seconds();
      const Grabber::Tick outcome = (*grabber)->tick(seconds);
      // Only an end that comes from the grabber is reported to the handler; a stop asked for by
      // the stream leaves the loop without a word.
      if (const auto* stopped = std::get_if<Grabber::Stop>(&outcome)) {
        handler->stopped(stop_reason(stopped->code, {}), stopped->code);
        break;
      }
      if (std::holds_alternative<Grabber::Picture>(outcome)) {
        // The sample points at the grabber's own image instead of carrying a copy, and the grabber
        // ends with this run.
        handler->sample(ScreenSample{seconds, kFrameComplete, &(*grabber)->image()});
      } else if (std::holds_alternative<Grabber::Unchanged>(outcome)) {
        handler->sample(ScreenSample{seconds, kFrameIdle, nullptr});
      }
    }
    // The grabber goes before `finished` is announced, and before the connection it was made on,
    // which closes when this function returns.
    grabber->reset();
    end();
  }
};

Stream::Stream(std::string display, Filter filter, StreamSettings settings, std::unique_ptr<OutputHandler> handler)
    : control_(
          std::make_shared<Control>(std::move(display), std::move(filter), std::move(settings), std::move(handler))) {}

std::unique_ptr<Stream> Stream::create(std::string display, Filter filter, StreamSettings settings,
                                       std::unique_ptr<OutputHandler> handler) {
  return std::unique_ptr<Stream>(
      new Stream(std::move(display), std::move(filter), std::move(settings), std::move(handler)));
}

// May block while the thread winds up; a failure to stop in time has nobody to go to and is
// dropped.
Stream::~Stream() { (void)call(false); }

// Not to be called from the handler: the capture thread would then wait for its own end.
Result<void, std::string> Stream::call(bool start) {
  Control& c = *control_;
  std::unique_lock lock(c.mutex);
  if (start) {
    // Also true of a thread that ended by itself; it has to be collected with `call(false)` before
    // a new start does anything.
    if (c.thread) return {};
    // Clears the last run's answers, or the wait below would take an old `started` for the new
    // thread's.
    c.stop = false;
    c.started = false;
    c.finished = false;
    c.start_error.reset();
    try {
      // The thread holds the shared state itself, so a thread left behind after a time-out stays safe.
      c.thread.emplace([control = control_] { control->run(); });
    } catch (const std::system_error& failure) {
      return unexpected(fmt::format("The screen capture wouldn't start: {}", failure.code().message()));
    }
    if (!c.changed.wait_for(lock, kAnswerWait, [&] { return c.started; })) {
      // The abandoned thread sees this once it reaches its loop, and leaves.
      c.stop = true;
      c.thread->detach();
      c.thread.reset();
      return unexpected(std::string("The screen capture didn't start within 10 s."));
    }
    if (c.start_error) {
      std::string error = fmt::format("The screen capture wouldn't start: {}", *c.start_error);
      // The thread still needs the mutex to mark itself finished, so joining with it held would
      // deadlock.
      lock.unlock();
      c.thread->join();
      lock.lock();
      c.thread.reset();
      return unexpected(std::move(error));
    }
    return {};
  }
  if (!c.thread) return {};
  c.stop = true;
  c.changed.notify_all();
  const bool ended = c.changed.wait_for(lock, kAnswerWait, [&] { return c.finished; });
  // Moved out under the lock, so the shared state holds no thread any more while this one is
  // joined or detached.
  std::thread thread = std::move(*c.thread);
  c.thread.reset();
  lock.unlock();
  if (!ended) {
    thread.detach();
    return unexpected(std::string("The screen capture didn't stop within 10 s."));
  }
  thread.join();
  return {};
}

Result<void, std::string> Stream::update_filter(Filter filter) {
  Control& c = *control_;
  std::unique_lock lock(c.mutex);
  c.filter = std::move(filter);
  const std::uint64_t asked = ++c.filters_asked;
  c.changed.notify_all();
  // A stream that doesn't run takes the filter when it starts.
  if (!c.thread || c.finished) return {};
  // A later filter may replace this one before the thread wakes: if 3 and 4 are both waiting, it
  // takes 4, and that answers both callers. A thread that ends meanwhile ends the wait too.
  if (!c.changed.wait_for(lock, kAnswerWait, [&] { return c.filters_applied >= asked || c.finished; }))
    return unexpected(std::string("The screen capture's filter didn't change within 10 s."));
  return {};
}

// Counts the filters handed over, not those the thread has taken.
std::uint64_t Stream::filter_changes() const {
  const std::lock_guard lock(control_->mutex);
  return control_->filters_asked;
}

// Being able to open the display is the whole test; the connection is closed again at once.
bool screen_recording_allowed(std::string_view display) { return XConnection::open(display).has_value(); }

bool ask_for_screen_recording(std::string_view display) { return screen_recording_allowed(display); }

}  // namespace corvelin::record::screen

/*
 * Samples the pointer on a thread of its own and pushes positions, button changes and pictures
 * into the take's queue, all stamped by the take's clock. start checks the display, sets the
 * queue's delay and hands a job to read_loop, which shares only the clock, the queue and a stop
 * flag with the outside. stop raises that flag and joins. A lost connection ends the loop by
 * itself, but the reader still counts as running until stop is called.
 */
#include "record/pointer/cursor_reader.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/numeric/saturating.h"
#include "core/thread_name.h"
#include "record/pointer/cursor_artwork.h"
#include "record/screen/x11_content.h"

namespace corvelin::record::pointer {
namespace {

using format::RecordingCursorButton;
using format::RecordingCursorEventKind;
using Clock = std::chrono::steady_clock;

constexpr Time kSixtyHertz{11'760'000};

// The three buttons in the order they are read, with their masks in X's pointer state.
struct ButtonMask {
  RecordingCursorButton button;
  std::uint16_t mask;
};
constexpr std::array<ButtonMask, 3> kButtons = {{{RecordingCursorButton::left, XCB_BUTTON_MASK_1},
                                                 {RecordingCursorButton::right, XCB_BUTTON_MASK_3},
                                                 {RecordingCursorButton::other, XCB_BUTTON_MASK_2}}};

// The rate as a number: one that is not a number counts as 1.
double finite_rate(double rate) { return std::isnan(rate) ? 1.0 : rate; }

// Holds all the thread needs, so the loop never touches the CursorReader. The connection is the
// thread's alone once it is moved in here.
struct ReadJob {
  CursorReaderOptions options;
  std::shared_ptr<const TakeClock> clock;
  std::shared_ptr<CursorQueue> queue;
  std::shared_ptr<std::atomic<bool>> stop;
  std::unique_ptr<screen::XConnection> x;
  Time interval;
};

void read_loop(ReadJob job) {
  name_this_thread("take-pointer");
  screen::XConnection& x = *job.x;
  CursorQueue& queue = *job.queue;
  const double rate = std::max(finite_rate(job.options.rate), 1.0);
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  // At 120 samples and 30 looks a second this is 4, so pictures are read at samples 0, 4, 8 and so
  // on. The outer limit of 1 keeps the remainder below from dividing by zero.
  const std::uint64_t every = std::max<std::uint64_t>(
      round_half_away<std::uint64_t>(rate / std::max(finite_rate(job.options.artwork_rate), 0.1)), 1);
  // About one second's worth of samples: at a rate of 120, the refresh rate is first read again
  // after the 120th.
  const std::uint64_t refresh_check = std::max<std::uint64_t>(saturating_cast<std::uint64_t>(rate), 1);
  const double scale = job.options.scale.value_or(screen::display_scale(job.options.display));
  const bool follow_interval = !job.options.interval;
  Time interval = job.interval;

  // Buttons already held when reading starts give no down event, though letting go of them gives
  // an up. Without an answer all count as up.
  std::uint16_t buttons = 0;
  if (auto pointer = x.reply<xcb_query_pointer_reply_t>(xcb_query_pointer(x.raw(), x.root())))
    buttons = (*pointer)->mask;
  std::optional<std::uint32_t> last_serial;
  std::vector<std::uint8_t> last_png;
  bool pushed_artwork = false;
  auto next = Clock::now();
  for (std::uint64_t i = 0; !job.stop->load(); ++i) {
    // Sent before the monitors are read and collected after them, so the answer is on its way
    // meanwhile.
    const auto pointer_ask = xcb_query_pointer(x.raw(), x.root());
    // Read again for every sample, so a display that moves or changes its mode is followed.
    Rect bounds;
    if (auto displays = screen::monitors(x))
      if (const auto display = screen::find_display(*displays, job.options.display)) bounds = display->frame;
    auto pointer = x.reply<xcb_query_pointer_reply_t>(pointer_ask);
    const Time t = job.clock->now();
    if (x.broken()) {
      queue.end(std::string(screen::kConnectionLostSentence));
      return;
    }
    // A pointer on another screen of the server has no place on this root.
    if (pointer && (*pointer)->same_screen) {
      const auto& p = **pointer;
      // X counts y downwards, so both the display and the pointer are negated to make it grow
      // upwards. On a 1080 high display at the origin, the rectangle runs from -1080 to 0, and a
      // pointer at y 270 becomes -270, which is 810 above the bottom edge.
      const auto place =
          format::RecordingCursorMath::normalize({bounds.x, -(bounds.y + bounds.height), bounds.width, bounds.height},
                                                 static_cast<double>(p.root_x), -static_cast<double>(p.root_y));
      queue.push(
          cursor_item::Position{t, place.x, place.y, RecordingCursorEventKind::move, std::nullopt, place.outside});
      for (const ButtonMask& b : kButtons) {
        const bool down = (p.mask & b.mask) != 0;
        // Only a change against the last sample makes an event, so a press and release between two
        // samples leaves none. A change made while the pointer is on another screen shows up once
        // it is back.
        if (down == ((buttons & b.mask) != 0)) continue;
        queue.push(cursor_item::Position{t, place.x, place.y,
                                         down ? RecordingCursorEventKind::down : RecordingCursorEventKind::up, b.button,
                                         place.outside});
        buttons = static_cast<std::uint16_t>(down ? buttons | b.mask : buttons & ~b.mask);
      }
    }
    if (i % every == 0) {
      const auto cursor = screen::read_cursor_image(x);
      // Encoded only when XFixes numbers a new picture; pushed only when it looks different.
      if (cursor && cursor->serial != last_serial) {
        // Noted before encoding, so a picture that can't be encoded isn't tried again until the
        // number changes.
        last_serial = cursor->serial;
        if (auto art = artwork_of(*cursor); art && (!pushed_artwork || art->png != last_png)) {
          // Copied here because the push below moves the bytes away.
          last_png = art->png;
          pushed_artwork = true;
          queue.push(cursor_item::Picture{t, std::make_shared<const std::vector<std::uint8_t>>(std::move(art->png)),
                                          art->hot_x, art->hot_y, art->width, art->height, scale});
        }
      }
    }
    // An interval fixed in the options is never replaced by the display's.
    if (follow_interval && (i + 1) % refresh_check == 0) {
      const Time now_interval = display_interval(screen::refresh_rate(x, job.options.display));
      if (now_interval != interval) {
        queue.set_delay(now_interval);
        interval = now_interval;
      }
    }
    // Deadlines add up from the first one, so a late sample doesn't shift those after it. A lag of
    // up to four periods, about 33 ms at 120 a second, is made up by sampling without sleep.
    next += period;
    const auto now = Clock::now();
    if (next > now) {
      std::this_thread::sleep_until(next);
    } else if (now - next > 4 * period) {
      // A stalled reader goes on from now instead of racing through the samples it missed.
      next = now;
    }
  }
}

}  // namespace

// A rate of 30 gives 23,520,000 flicks, twice the fallback. A missing, infinite, zero or negative
// rate, or one that is not a number, takes the fallback, so the division is never by zero.
Time display_interval(std::optional<double> refresh_rate) {
  if (refresh_rate && std::isfinite(*refresh_rate) && *refresh_rate > 0)
    return take_time_of_seconds(1.0 / *refresh_rate);
  return kSixtyHertz;
}

CursorReader::CursorReader(CursorReaderOptions options, std::shared_ptr<const TakeClock> clock)
    : options_(std::move(options)), clock_(std::move(clock)) {}

CursorReader::~CursorReader() { stop(); }

Result<void, std::string> CursorReader::start(std::shared_ptr<CursorQueue> queue) {
  const std::lock_guard lock(running_mutex_);
  if (running_) return unexpected(std::string("The pointer's reader is already running."));
  // No connection, no monitor list, an unknown display and one without width all give this same
  // sentence.
  const std::string absent = "The display being recorded isn't there.";
  auto x = screen::XConnection::open(options_.display_name);
  if (!x) return unexpected(absent);
  auto displays = screen::monitors(**x);
  if (!displays) return unexpected(absent);
  const auto display = screen::find_display(*displays, options_.display);
  if (!display || !(display->frame.width > 0)) return unexpected(absent);
  const Time interval = options_.interval.value_or(display_interval(screen::refresh_rate(**x, options_.display)));
  // Set before the thread exists, so the first sample already meets the right delay.
  queue->set_delay(interval);
  auto stop = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread(read_loop, ReadJob{options_, clock_, std::move(queue), stop, std::move(*x), interval});
    // Reached only when the thread has started; if that throws, nothing is marked as running and
    // start can be tried again.
    running_ = Running{std::move(stop), std::move(thread)};
  } catch (const std::system_error& failure) {
    return unexpected(fmt::format("The pointer's reader couldn't start: {}.", failure.code().message()));
  }
  return {};
}

void CursorReader::stop() {
  std::optional<Running> running;
  {
    const std::lock_guard lock(running_mutex_);
    // Taken out under the lock but joined after it, so the mutex isn't held while the thread
    // finishes its sample. A second call finds nothing here and returns at once.
    running.swap(running_);
  }
  if (!running) return;
  running->stop->store(true);
  if (running->thread.joinable()) running->thread.join();
}

}  // namespace corvelin::record::pointer

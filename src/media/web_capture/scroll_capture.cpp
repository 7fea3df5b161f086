/*
 * Makes the scroll movie from a page that is already open and settled. `capture` finds the quote,
 * travels the path once so that its pictures load, measures the path, puts the marks on the page
 * and then hands the movie writer a function that draws frame i. The writer calls it from several
 * threads, but there is only one live page, so `FrameTurns` lets the frames work the page one at a
 * time and in order. The path is measured twice because pictures loaded on the way can move the
 * text; timing, positions and marks come from the second measurement.
 */
#include "media/web_capture/scroll_capture.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/page_capture/highlight_boxes.h"
#include "core/text/unicode_text.h"
#include "core/time/time.h"
#include "media/graphics_cache/graphic_movie.h"
#include "media/web_capture/page_capture.h"

namespace corvelin::web::scroll {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// With smooth scrolling left on, a scroll would glide towards its target and the frame could be
// shot on the way there. The `!important` rule on every element wins over the page's ordinary
// rules. The id makes a second run do nothing, and both ways out return a number, as
// `evaluate_number` expects one.
constexpr std::string_view kNoSmoothScript = R"JS((function () {
  if (document.getElementById("nimbrello-no-smooth")) return 0;
  var style = document.createElement("style");
  style.id = "nimbrello-no-smooth";
  style.textContent = "html, body, * { scroll-behavior: auto !important; }";
  (document.head || document.documentElement).appendChild(style);
  return 1;
})())JS";

double seconds_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// One frame's turn to work the page after the other: frame i waits until frame i - 1 has had its turn. Once a
// turn failed the later ones fail at once, without touching the page.
class FrameTurns {
 public:
  // Runs `steps(i)` when frame i's turn has come and returns its result. Each index from 0 up has
  // to be asked for, since a skipped one would leave the later frames waiting. A frame asked for
  // again after its turn doesn't wait, because the test is `>=`.
  template <class Steps>
  Result<Snapshot, std::string> in_turn(std::int64_t i, Steps& steps) {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [&] { return next_ >= i; });
    if (failed_) {
      // A refused frame still passes the turn on; otherwise the frames behind it would stay
      // asleep.
      next_ = i + 1;
      hold.unlock();
      changed_.notify_all();
      return unexpected(std::string("an earlier frame failed"));
    }
    // The steps run without the lock. It is `next_`, not the mutex, that keeps the other frames
    // off the page meanwhile.
    hold.unlock();
    // The turn passes on however the steps end, a thrown exception included: a frame waiting for it would
    // otherwise hold the writer.
    struct Pass {
      FrameTurns& turns;
      std::int64_t next;
      // Starts as true so that steps that throw count as failed; only a successful result clears
      // it.
      bool failed = true;
      ~Pass() {
        {
          // The inner block releases the lock before the waiting frames are woken, so they don't
          // wake up just to wait for it.
          const std::lock_guard done(turns.lock_);
          turns.next_ = next;
          turns.failed_ = turns.failed_ || failed;
        }
        turns.changed_.notify_all();
      }
    } pass{*this, i + 1};
    auto out = steps(i);
    pass.failed = !out;
    return out;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  // The lowest frame that hasn't had its turn. This and `failed_` are read and written under
  // `lock_`.
  std::int64_t next_ = 0;
  bool failed_ = false;
};

// Drawing threads of the movie writer: one works the page while the others decode the shots before it.
constexpr unsigned kDrawingThreads = 3;

}  // namespace

// Reads the quote's boxes, the page's height and its headings as they are now, and works out from
// them where the scroll ends and starts. The result holds only as long as the layout doesn't
// change. It fails when the quote has no boxes or when no start can be chosen, for example when a
// named heading isn't on the page.
Result<Measure, std::string> measure(const PageSession& session, const page_capture::QuoteMatch& quote,
                                     const page_capture::ScrollFrom& from, double view_height) {
  auto rects = session.rects(quote);
  if (!rects) return unexpected(rects.error());
  const auto bounds = page_capture::union_of(*rects);
  if (!bounds) return unexpected(std::string("The quote has no boxes on the page (it isn't laid out)."));
  auto state = session.state();
  if (!state) return unexpected(state.error());
  Measure out;
  out.rects = std::move(*rects);
  out.quote = quote;
  // A page shorter than the view counts as one view high, so page height less view height can't be
  // negative. A 200-point page in a 360-point view gives 360 and leaves nothing to scroll.
  out.page_height = std::max(view_height, state->height);
  const auto [centred, end] = page_capture::quote_scroll_target(*bounds, view_height, out.page_height);
  out.centred = centred;
  out.end_y = end;
  auto headings = session.headings();
  if (!headings) return unexpected(headings.error());
  // Comes after the end is known, because the choice of the start takes `end_y` into account.
  auto start = page_capture::choose_start(from, *headings, bounds->y, out.end_y, view_height);
  if (!start) return unexpected(start.error());
  out.start = std::move(*start);
  return out;
}

// Nothing is written to `ask.path` before the movie writer starts, so the returns up to there have
// no file to remove.
Result<page_capture::PageShot, std::string> capture(const page_capture::PageAsk& ask,
                                                    const page_capture::ScrollAsk& scroll, std::string_view address,
                                                    PageSession session, bool settled, const PageState& first,
                                                    std::int64_t banners, const std::optional<std::string>& note) {
  (void)address;
  // A quote of spaces alone becomes empty here and is refused like a missing one.
  const std::string quote = ask.quote ? std::string(trim_whitespace_and_newlines(*ask.quote)) : std::string();
  if (quote.empty()) return unexpected(std::string("A scroll needs a quote: it scrolls to it and holds there."));
  auto found = session.find(quote);
  // The search has two ways to come back without a match: an error, passed on as it is, or an
  // empty optional, which means that the words aren't on the page.
  if (!found) return unexpected(found.error());
  if (!*found) return unexpected(not_on_page(quote, note));
  const page_capture::QuoteMatch match = (*found)->match;
  const View& view = session.view();
  const PageTimes& times = view.times();
  if (auto smooth = view.evaluate_number("turning smooth scrolling off", kNoSmoothScript); !smooth)
    return unexpected(smooth.error());

  // A flick is 1/705'600'000 of a second. At 30 frames a second a frame lasts 23'520'000 flicks,
  // which gives about 0.0333.
  const double frame_seconds = static_cast<double>(scroll.frame.flicks) / 705'600'000.0;
  const double view_height = session.height();
  auto first_measure = measure(session, match, scroll.from, view_height);
  if (!first_measure) return unexpected(first_measure.error());

  // Wake the lazy pictures along the path once, so that the frames find them loaded.
  const double step = std::max(0.75 * view_height, 100.0);
  // The stops lie three quarters of a view apart, so that neighbouring views overlap, and at least
  // 100 points apart. A 360-point view gives steps of 270: from 0 to an end of 1000 the stops are
  // 0, 270, 540, 810, 1080 and 1350, the last below 1000 + 360.
  for (double y = first_measure->start.y; y < first_measure->end_y + view_height; y += step) {
    if (auto at = session.scroll_to(y); !at) return unexpected(at.error());
    if (auto waited = session.wait_for_pictures(times.picture_wait); !waited) return unexpected(waited.error());
  }
  if (auto at = session.scroll_to(first_measure->end_y); !at) return unexpected(at.error());
  auto later = session.settle(times.later_settle);
  if (!later) return unexpected(later.error());
  // The shot counts as settled only if the page fell quiet both when it was opened and after this
  // walk.
  const bool all_settled = settled && later->quiet;

  auto path = measure(session, match, scroll.from, view_height);
  if (!path) return unexpected(path.error());
  const std::vector<page_capture::MarkBox> marks = page_capture::mark_boxes(path->rects, session.width());
  // One width for each mark, in the order of the marks. The timing and the progress of every frame
  // are worked out from this list, so its order has to stay that of the marks.
  std::vector<double> widths;
  for (const auto& m : marks) widths.push_back(m.box.width);
  auto timing = page_capture::scroll_timing(scroll.pace, widths, path->end_y - path->start.y, frame_seconds);
  if (!timing) return unexpected(timing.error());
  const std::vector<double> positions = page_capture::scroll_positions(*timing, path->start.y, path->end_y);
  if (auto drawn = view.evaluate_number("drawing the marker", marks_js(marks, scroll.colour)); !drawn)
    return unexpected(drawn.error());

  // The movie's size is the size a snapshot comes out at; the picture itself is not used.
  if (auto at = session.scroll_to(path->start.y); !at) return unexpected(at.error());
  if (auto waited = session.wait_for_pictures(times.picture_wait); !waited) return unexpected(waited.error());
  auto sized = view.snapshot(session.width(), view_height, 2);
  if (!sized) return unexpected(sized.error());

  std::error_code error;
  const fs::path folder = ask.path.parent_path();
  // A bare file name has an empty parent. Then no folder is made, and `error` stays clear for the
  // check below.
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) return unexpected(fmt::format("can't make {}: {}", folder.string(), error.message()));

  page_capture::ScrollRecord record;
  record.positions = positions;
  // NaN stands for a frame whose position isn't known; 0 would look like the top of the page.
  record.reached.assign(positions.size(), std::numeric_limits<double>::quiet_NaN());
  record.mark_widths = widths;
  record.heading = path->start.heading;
  record.start_y = path->start.y;
  record.capped = path->start.capped;
  record.from_top = path->start.no_heading;
  record.timing = *timing;
  record.end_y = path->end_y;
  record.centred = path->centred;

  // The page's steps of a frame (move, paint, pictures, shot) run in frame order, one frame at a time, on
  // whichever drawing thread holds that frame; decoding the shot and laying it over white run after the turn
  // has passed on, so they overlap the next frame's steps in the browser.
  // What the steps record is read and written in turn only.
  FrameTurns turns;
  std::int64_t all_missed_before = 0;  // frames so far that all missed the paint
  graphics_cache::MovieSpec spec;
  spec.width = sized->width;
  spec.height = sized->height;
  spec.frame_duration = scroll.frame.flicks;
  spec.frames = timing->frames;
  spec.codec = av::VideoCodec::pro_res422;
  auto steps = [&](std::int64_t i) -> Result<Snapshot, std::string> {
    const auto began = Clock::now();
    std::vector<double> progress(widths.size(), 0.0);
    // Before `mark_start` every mark stays at zero. After that the progress follows the time since
    // then: at 30 frames a second, the fifteenth frame after `mark_start` is drawn as 0.5 seconds
    // in.
    if (i >= timing->mark_start)
      progress = page_capture::mark_progress(widths, frame_seconds * static_cast<double>(i - timing->mark_start));
    // Frames past the end of `positions` stay at the end of the path.
    const double planned = static_cast<std::size_t>(i) < positions.size() ? positions[i] : path->end_y;
    auto reached = view.evaluate_number("moving to the frame", frame_js(progress, planned));
    if (!reached) return unexpected(reached.error());
    bool painted = false;
    // When frames 0, 1 and 2 have all missed the paint, the count is 3 at frame 3 and the wait is
    // skipped from then on. Otherwise a page that gives no signal would cost the full `paint_wait`
    // on every frame. A single painted frame leaves the count behind `i` for good, so the later
    // frames keep waiting for theirs.
    if (!(i >= 3 && all_missed_before == i)) {
      const auto paint_began = Clock::now();
      for (;;) {
        // The `|| 0` yields a number even while the flag isn't set.
        auto flag = view.evaluate_number("waiting for the paint", "window.__nbPaint || 0");
        if (!flag) return unexpected(flag.error());
        if (*flag == 1.0) {
          painted = true;
          break;
        }
        // Tested after the flag is read, so the flag is looked at least once however short the
        // wait is. Running out of time is no error: the frame is shot anyway and counted as
        // missed.
        if (Clock::now() - paint_began >= times.paint_wait) break;
        std::this_thread::sleep_for(times.paint_poll);
      }
    }
    auto waited = session.wait_for_pictures(times.picture_wait);
    if (!waited) return unexpected(waited.error());
    // Frames that skipped the wait count as missed too, which keeps the run of misses unbroken.
    if (!painted) {
      ++record.paint_missed;
      if (all_missed_before == i) ++all_missed_before;
    }
    if (*waited) ++record.pictures_waited;
    if (static_cast<std::size_t>(i) < record.reached.size())
      record.reached[i] = *reached ? **reached : std::numeric_limits<double>::quiet_NaN();
    const auto prepared = Clock::now();
    auto shot = view.shot(session.width(), view_height, 2);
    const auto shot_at = Clock::now();
    record.prepare_seconds += seconds_between(began, prepared);
    record.snapshot_seconds += seconds_between(prepared, shot_at);
    return shot;
  };
  // Called by the writer's drawing threads. Only `in_turn` is serialised; what follows uses the
  // frame's own data and the fixed `spec`, so several frames can be in it at once.
  const graphics_cache::FrameSource source = [&](std::int64_t i) -> graphics::DrawnFrame {
    auto shot = turns.in_turn(i, steps);
    if (!shot) return unexpected(shot.error());
    auto pixels = pixels_of(*shot);
    // Lets go of the encoded picture before the bitmap is made, so that a thread doesn't hold
    // both.
    shot->base64 = std::string();
    if (!pixels) return unexpected(pixels.error());
    // The movie has a single size, fixed before the first frame, so a snapshot of another size
    // fails the scroll.
    if (pixels->width != spec.width || pixels->height != spec.height)
      return unexpected(
          fmt::format("a frame came out {} × {}, not {} × {}", pixels->width, pixels->height, spec.width, spec.height));
    text::Bitmap frame;
    frame.width = pixels->width;
    frame.height = pixels->height;
    frame.data = rgba_over_white(pixels->rgba);
    return std::optional<text::Bitmap>(std::move(frame));
  };
  const auto writing = Clock::now();
  auto written = graphics_cache::write_frame_movie(
      spec, kDrawingThreads, [] { return false; }, [](std::int64_t, std::int64_t) {}, ask.path, source);
  // Elapsed time of the whole writing. The prepare and snapshot sums are parts of it, as they are
  // added up one turn at a time.
  record.write_seconds = seconds_between(writing, Clock::now());
  if (!written) {
    // Removes what the writer may have left, so that a broken movie isn't taken for a finished
    // one. An error of the removal is dropped in favour of the writer's message.
    fs::remove(ask.path, error);
    return unexpected(fmt::format("The scroll couldn't be written: {}", written.error()));
  }

  auto end_boxes = session.rects(match);
  if (!end_boxes) return unexpected(end_boxes.error());
  auto last = session.state();
  // The movie is finished by now, so a state that can't be read doesn't fail the capture; the
  // address and title of the first settle are used instead.
  const PageState& final_state = last ? *last : first;

  page_capture::PageShot out;
  out.final_url = final_state.href;
  out.title = std::string(trim_whitespace_and_newlines(final_state.title));
  // Turns document points into pixels of the last frames: with `end_y` at 850, a box at y 1000
  // lands at (1000 - 850) × 2 = 300.
  out.boxes = page_capture::to_image(*end_boxes, 0, path->end_y, 2);
  out.login_wall = note;
  out.width = spec.width;
  out.height = spec.height;
  out.matches = static_cast<std::int64_t>(match.count);
  out.fold = match.loose ? 2 : 1;
  out.banners_hidden = banners;
  out.top = path->end_y;
  out.page_height = path->page_height;
  out.settled = all_settled;
  out.capped = path->start.capped;
  out.scroll = std::move(record);
  return out;
}

}  // namespace corvelin::web::scroll

/*
 * Turns a target and its options into the fixed settings and filter a stream starts with. `plan`
 * opens its own X connection, reads the content within the scope, and reads it again while a
 * recorded window is still tiny or a kept-out window isn't listed yet. Only then does `choose`
 * build the filter and the size in points, which `pixel_size` turns into even pixels under the
 * side limit. Every failure comes back as a sentence, and a visible window that should be kept out
 * but can't be found stops the plan. The functions at the end work out which of the application's
 * own windows belong in a keep-out list.
 */
#include "record/screen/screen_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/numeric/saturating.h"
#include "core/overloaded.h"

namespace corvelin::record::screen {
namespace {

// Each wait in `plan` makes at most ten pauses of 100 ms, so about a second besides the reads. A
// window target never waits for kept-out windows, so the two waits don't add up.
constexpr auto kSettlePause = std::chrono::milliseconds(100);
constexpr int kSettleReads = 10;
// Both sides must reach this many points. A window that really is smaller is still recorded, after
// the full wait.
constexpr double kSettledSide = 16.0;

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

const ScWindow* find_window(const Content& content, std::uint32_t id) {
  const auto found =
      std::find_if(content.windows.begin(), content.windows.end(), [&](const ScWindow& w) { return w.id == id; });
  return found == content.windows.end() ? nullptr : &*found;
}

// Returns a reference into `target`, which must outlive it; the static empty list gives window
// targets something that lasts just as long.
const std::vector<std::uint32_t>& keep_out_of(const ScreenTarget& target) {
  static const std::vector<std::uint32_t> none;
  return std::visit(Overloaded{[](const screen_target::Window&) -> const std::vector<std::uint32_t>& { return none; },
                               [](const auto& t) -> const std::vector<std::uint32_t>& { return t.keep_out; }},
                    target);
}

// The result follows the content's order, and ids the content doesn't list drop out silently. That
// is why `plan` runs `missing_kept_out` before `choose` gets here.
std::vector<ScWindow> windows_with_ids(const Content& content, const std::vector<std::uint32_t>& ids) {
  std::vector<ScWindow> windows;
  for (const ScWindow& window : content.windows)
    if (contains(ids, window.id)) windows.push_back(window);
  return windows;
}

// The filter, the size in points and the scale of a target.
struct Chosen {
  Filter filter;
  double width = 0;
  double height = 0;
  double scale = 1;
};

Result<Chosen, std::string> choose(const ScreenTarget& target, const Content& content, XConnection& x) {
  const auto display_of = [&](std::uint32_t id) -> Result<ScDisplay, std::string> {
    if (auto display = find_display(content.displays, id)) return *display;
    return unexpected(fmt::format("That display is no longer available (display ID {}).", id));
  };
  return std::visit(
      Overloaded{
          [&](const screen_target::Display& t) -> Result<Chosen, std::string> {
            auto display = display_of(t.display_id);
            if (!display) return unexpected(display.error());
            return Chosen{display_excluding(*display, windows_with_ids(content, t.keep_out), t.keep_out_processes),
                          display->frame.width, display->frame.height, display_scale(t.display_id)};
          },
          [&](const screen_target::Window& t) -> Result<Chosen, std::string> {
            const ScWindow* window = find_window(content, t.window_id);
            if (window == nullptr)
              return unexpected(fmt::format("That window is no longer available (window ID {}).", t.window_id));
            // The window may sit on, or move to, any display.
            double scale = 1.0;
            // The largest scale of any online display is taken, and at least 1. With displays at 1
            // and 2, a window of 400 × 300 points is planned at 800 × 600 pixels, so it stays
            // sharp on either one.
            for (const std::uint32_t id : online_displays(x)) scale = std::max(scale, display_scale(id));
            return Chosen{window_filter(*window), window->frame.width, window->frame.height, scale};
          },
          [&](const screen_target::Apps& t) -> Result<Chosen, std::string> {
            std::vector<ScApplication> chosen;
            // Processes that aren't running are left out without a word; the target fails only
            // when none of them is found.
            for (const ScApplication& app : content.applications)
              if (std::find(t.apps.begin(), t.apps.end(), app.pid) != t.apps.end()) chosen.push_back(app);
            if (chosen.empty())
              return unexpected(std::string("None of those apps is running, so their windows can't be recorded."));
            // Narrowed to windows of the chosen applications, since the filter shows no others and
            // there is nothing else to take out.
            const auto excluded = windows_of(windows_with_ids(content, t.keep_out), chosen);
            auto display = display_of(t.display_id);
            if (!display) return unexpected(display.error());
            return Chosen{display_including(*display, chosen, excluded, t.keep_out_processes), display->frame.width,
                          display->frame.height, display_scale(t.display_id)};
          }},
      target);
}

}  // namespace

ScreenTarget keeping_out(const ScreenTarget& target, const std::vector<std::uint32_t>& ids) {
  return std::visit(Overloaded{[](const screen_target::Window& t) -> ScreenTarget { return t; },
                               [&](auto t) -> ScreenTarget {
                                 // `t` is a copy, so the caller's target stays as it was. The ids
                                 // replace the old list rather than adding to it.
                                 t.keep_out = ids;
                                 return t;
                               }},
                    target);
}

Result<Content, std::string> read_content(const ContentScope& scope, XConnection& x) {
  return std::visit(Overloaded{[&](const content_scope::All&) { return Content::all(x); },
                               [&](const content_scope::OwnProcess&) { return Content::current_process(x); },
                               [&](const content_scope::Processes& p) {
                                 auto content = Content::all(x);
                                 if (!content) return content;
                                 // Copied because the scope is const and this process's id has to
                                 // be added before the content is narrowed.
                                 auto pids = p.pids;
                                 pids.push_back(static_cast<std::int32_t>(::getpid()));
                                 content->keep_only_processes(pids);
                                 return content;
                               }},
                    scope);
}

// For example, 2560 × 1440 points at scale 2 are 5120 × 2880 pixels; with a limit of 3840, `k` is
// 0.75 and the answer is 3840 × 2160. A scale that is zero, negative or NaN counts as 1, and a
// limit below 2 counts as 2.
std::pair<std::uint32_t, std::uint32_t> pixel_size(double w, double h, double scale, std::uint32_t max_side) {
  const double s = scale > 0 ? scale : 1.0;
  // fmax takes the number when the other value is NaN, so an unknown side counts as 2.
  const double pw = std::fmax(std::fmax(w, 2.0) * s, 2.0);
  const double ph = std::fmax(std::fmax(h, 2.0) * s, 2.0);
  const double cap = std::max<std::uint32_t>(max_side, 2);
  const double k = std::min(cap / std::max(pw, ph), 1.0);
  const auto side = [&](double v) {
    // Clearing the lowest bit rounds down to an even number, so 101 becomes 100 and the limit is
    // never passed. A very thin side can shrink to 0 this way, and the next line brings it back to
    // 2.
    const auto whole = saturating_floor<std::uint32_t>(v * k) & ~std::uint32_t{1};
    return std::max<std::uint32_t>(whole, 2);
  };
  return {side(pw), side(ph)};
}

FrameInterval frame_interval_of(double rate) {
  // NaN is replaced first because `std::clamp` would hand it through unchanged.
  const double r = std::clamp(std::isnan(rate) ? 1.0 : rate, 1.0, 240.0);
  const auto whole = round_half_away<std::int32_t>(r);
  // The tolerance lets a rate that misses a whole number only by rounding error count as whole. 30
  // gives 1/30, while 29.97 gives 1000/29970.
  if (std::fabs(r - whole) < 1e-9) return {1, whole};
  return {1000, round_half_away<std::int32_t>(r * 1000)};
}

std::vector<std::uint32_t> missing_kept_out(const std::vector<std::uint32_t>& keep_out, const Content& content,
                                            XConnection& x) {
  std::vector<std::uint32_t> missing;
  for (const std::uint32_t id : keep_out) {
    if (find_window(content, id) != nullptr) continue;
    // A window that closed, or isn't shown, has nothing to keep out now; the composed picture keeps it out
    // whenever it shows up later.
    if (window_viewable(x, id) == true) missing.push_back(id);
  }
  return missing;
}

Result<ScreenPlan, std::string> plan(const ScreenTarget& target, const ScreenSourceOptions& options) {
  auto x = XConnection::open(options.display);
  if (!x) return unexpected(std::move(x.error()));
  auto content = read_content(options.scope, **x);
  if (!content) return unexpected(std::move(content.error()));

  // A window being mapped may be listed at its first tiny size for a moment.
  if (const auto* window = std::get_if<screen_target::Window>(&target)) {
    // An unlisted window ends the wait at once, and `choose` then reports it as no longer
    // available.
    for (int i = 0; i < kSettleReads; ++i) {
      const ScWindow* listed = find_window(*content, window->window_id);
      if (listed == nullptr || (listed->frame.width >= kSettledSide && listed->frame.height >= kSettledSide)) break;
      std::this_thread::sleep_for(kSettlePause);
      content = read_content(options.scope, **x);
      if (!content) return unexpected(std::move(content.error()));
    }
  }
  // Refers into `target`, not into the content, so it stays valid while the content is replaced
  // below.
  const std::vector<std::uint32_t>& keep_out = keep_out_of(target);
  if (!keep_out.empty()) {
    for (int i = 0; i < kSettleReads; ++i) {
      // A kept-out window that has closed never gets listed, so it costs the whole wait; the check
      // after the loop then lets it pass because it isn't on screen.
      const bool all_listed = std::all_of(keep_out.begin(), keep_out.end(),
                                          [&](std::uint32_t id) { return find_window(*content, id) != nullptr; });
      if (all_listed) break;
      std::this_thread::sleep_for(kSettlePause);
      content = read_content(options.scope, **x);
      if (!content) return unexpected(std::move(content.error()));
    }
  }
  if (const auto missing = missing_kept_out(keep_out, *content, **x); !missing.empty())
    return unexpected(fmt::format(
        "Window {} should be kept out of the recording, but the X display doesn't list it, so nothing is recorded.",
        missing.front()));

  auto chosen = choose(target, *content, **x);
  if (!chosen) return unexpected(std::move(chosen.error()));
  const auto [width, height] = pixel_size(chosen->width, chosen->height, chosen->scale, options.max_side);
  // What the filter says goes only into the size note; the stream's size comes from `pixel_size`.
  const Rect said = content_rect(chosen->filter);
  ScreenPlan answer;
  answer.size_note =
      fmt::format("{}x{} points at {}x: {}x{}; the filter says {}x{} points at {}x", display_double_text(chosen->width),
                  display_double_text(chosen->height), display_double_text(chosen->scale), width, height,
                  display_double_text(said.width), display_double_text(said.height),
                  display_double_text(point_pixel_scale(chosen->filter)));
  answer.settings.name = "Nimbrello Screen";
  answer.settings.width = width;
  answer.settings.height = height;
  answer.settings.frame_interval = frame_interval_of(options.rate);
  answer.settings.shows_cursor = options.shows_cursor;
  // Moved last, because the size note above still reads the filter.
  answer.filter = std::move(chosen->filter);
  return answer;
}

// `overlay` pairs the panel's window id with its display id. Both fields are set together, and the
// panel also joins `windows`, which the two lists below rely on.
OwnWindows OwnWindows::of(std::optional<std::uint32_t> app_window,
                          std::optional<std::pair<std::uint32_t, std::uint32_t>> overlay) {
  OwnWindows own;
  if (app_window) own.windows.insert(*app_window);
  if (overlay) {
    own.overlay = overlay->first;
    own.overlay_display = overlay->second;
    own.windows.insert(overlay->first);
  }
  return own;
}

std::vector<std::uint32_t> recording_kept_out(const OwnWindows& own) {
  std::vector<std::uint32_t> ids;
  // With no overlay, an id never equals the empty optional, so every own window is kept out.
  for (const std::uint32_t id : own.windows)
    if (id != own.overlay) ids.push_back(id);
  return ids;
}

std::vector<std::uint32_t> excluded_window_list(std::uint32_t display_id, bool keep_overlay_out,
                                                const OwnWindows& own) {
  std::vector<std::uint32_t> ids;
  for (const std::uint32_t id : own.windows) {
    // With windows {7, 9} and overlay 9 on display 1, display 1 gets {7} and display 2 gets {7,
    // 9}. With `keep_overlay_out`, both get {7, 9}.
    if (!keep_overlay_out && id == own.overlay && own.overlay_display == display_id) continue;
    ids.push_back(id);
  }
  return ids;
}

}  // namespace corvelin::record::screen

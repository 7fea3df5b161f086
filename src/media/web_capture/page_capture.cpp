/*
 * Captures a web page as a PNG file and reports what was found on it. The online switch is asked
 * first; then a page is opened, left to settle and cleared of banners, and either handed to the
 * scrolling capture or searched for the quote, scrolled, settled again and snapshotted. The page
 * is closed before the picture is encoded and written. A failed step ends the capture with its
 * text, save for the login signs and the last read of the page's state, which it can do without.
 */
#include "media/web_capture/page_capture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include "core/online/privacy_switches.h"
#include "core/page_capture/highlight_boxes.h"
#include "core/page_capture/page_facts.h"
#include "core/page_capture/scroll_plan.h"
#include "core/text/unicode_text.h"
#include "core/time/date.h"
#include "media/io/png/png_writer.h"
#include "media/web/page_session.h"
#include "media/web/web_bridge.h"
#include "media/web_capture/scroll_capture.h"

namespace corvelin::web {

namespace fs = std::filesystem;

namespace {

std::string trimmed(std::string_view text) { return std::string(trim_whitespace_and_newlines(text)); }

// The colours are premultiplied, so adding 255 − alpha to each one lays it over white: (128, 0, 0,
// 128) becomes (255, 127, 127). Three channels drop the alpha; four write it as 255.
template <int Channels>
std::vector<std::uint8_t> over_white(std::span<const std::uint8_t> rgba) {
  const std::size_t pixels = rgba.size() / 4;
  std::vector<std::uint8_t> out(pixels * Channels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const unsigned alpha = rgba[i * 4 + 3];
    // A colour above its alpha would overflow the byte: 200 with alpha 100 makes 355, which the
    // minimum holds at 255 instead of letting it wrap to 99.
    for (std::size_t c = 0; c < 3; ++c)
      out[i * Channels + c] = static_cast<std::uint8_t>(std::min(rgba[i * 4 + c] + (255 - alpha), 255u));
    if constexpr (Channels == 4) out[i * 4 + 3] = 255;
  }
  return out;
}

Result<void, std::string> write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return unexpected(std::string(std::strerror(errno)));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the stream is tested only afterwards; a full disk
  // may not show before this.
  out.close();
  if (!out) return unexpected(std::string("the write failed"));
  return {};
}

}  // namespace

std::string not_on_page(std::string_view quote, const std::optional<std::string>& note) {
  std::string out = fmt::format(
      "\u201c{}\u201d isn't on the page (its visible words were searched, ignoring spaces, case and curly quotes). "
      "Check the words, or capture without a quote.",
      quote);
  if (note) out += " " + *note;
  return out;
}

std::vector<std::uint8_t> rgb_over_white(std::span<const std::uint8_t> rgba) { return over_white<3>(rgba); }
std::vector<std::uint8_t> rgba_over_white(std::span<const std::uint8_t> rgba) { return over_white<4>(rgba); }

Result<PageShot, std::string> capture(const PageAsk& ask, const CaptureOptions& options) {
  if (auto allowed = online::check(online::Online::page_capture); !allowed)
    return unexpected(std::string(allowed.error().message()));
  return session_capture(ask, options);
}

// The callable owns its options and so may outlive the caller's; the online switch is asked at
// each call, not when the callable is made.
std::function<Result<PageShot, std::string>(const PageAsk&)> page_capturer(CaptureOptions options) {
  return [options = std::move(options)](const PageAsk& ask) { return capture(ask, options); };
}

Result<PageShot, std::string> session_capture(const PageAsk& ask, const CaptureOptions& options) {
  if (!main_thread_serves()) return unexpected(std::string("Capturing a page runs in the app."));
  auto address = page_capture::check_url(ask.url);
  if (!address) return unexpected(address.error());
  const double width = static_cast<double>(page_capture::clamp_width(ask.width));
  // The view is 16:9, so a width of 1280 gives a height of 720.
  const double view_height = std::round(width * 9 / 16);
  auto opened = PageSession::open(*address, width, view_height, options.policy, options.times);
  if (!opened) return unexpected(opened.error());
  // Held in an optional so that the page can be closed early, before the encoding.
  std::optional<PageSession> session(std::move(*opened));

  auto first = session->settle(options.times.first_settle);
  if (!first) return unexpected(first.error());
  auto banners = session->hide_banners();
  if (!banners) return unexpected(banners.error());
  std::optional<std::string> note;
  if (auto signs = session->login_signs(ask.url)) note = page_capture::login_wall(*signs);

  // The scrolling capture takes the session over, so nothing below may run after it.
  if (ask.scroll)
    return scroll::capture(ask, *ask.scroll, *address, std::move(*session), first->quiet, first->state, *banners, note);

  const double page_height = std::max(view_height, first->state.height);
  // A quote of nothing but white space trims to empty and counts as no quote.
  const std::string quote = ask.quote ? trimmed(*ask.quote) : std::string();
  std::optional<Found> found;
  std::optional<Rect> bounds;
  if (!quote.empty()) {
    auto looked = session->find(quote);
    if (!looked) return unexpected(looked.error());
    // The outer result tells whether the search ran, the inner optional whether the words were
    // there.
    if (!*looked) return unexpected(not_on_page(quote, note));
    found = std::move(**looked);
    bounds = page_capture::union_of(found->boxes);
  }
  const page_capture::CaptureWindow window =
      page_capture::capture_window(bounds, ask.full_page, page_height, view_height);
  // A full-page shot is one snapshot, so the view must grow to the window's height before the
  // scroll and the second settling.
  if (ask.full_page)
    if (auto resized = session->view().resize(width, window.height); !resized) return unexpected(resized.error());
  auto top = session->scroll_to(window.top);
  if (!top) return unexpected(top.error());
  auto second = session->settle(options.times.later_settle);
  if (!second) return unexpected(second.error());

  std::vector<Rect> boxes;
  if (found) {
    // Measured again because scrolling and settling can move the words after the search. The
    // offset is the position the scroll returned, and the scale of 2 must match the snapshot's.
    auto measured = session->rects(found->match);
    if (!measured) return unexpected(measured.error());
    boxes = page_capture::to_image(*measured, 0, *top, 2);
  }
  auto pixels = session->view().snapshot(width, window.height, 2);
  if (!pixels) return unexpected(pixels.error());
  auto last = session->state();
  // Falls back to the first settled state; both candidates are locals, so the reference stays good
  // once the session is gone.
  const PageState& final_state = last ? *last : first->state;
  session.reset();

  const std::vector<std::uint8_t> rgb = rgb_over_white(pixels->rgba);
  auto png = png::page_png(pixels->width, pixels->height, rgb,
                           {{"Title", trimmed(final_state.title)},
                            {"Source", *address},
                            {"Creation Time", Date::now().iso8601()},
                            {"Description", quote},
                            {"Software", "Nimbrello"}});
  if (!png) return unexpected(fmt::format("can't write the shot: {}", png.error().text));
  std::error_code error;
  const fs::path folder = ask.path.parent_path();
  // A bare file name has no parent folder, and the error code then stays clear.
  if (!folder.empty()) fs::create_directories(folder, error);
  if (error) return unexpected(fmt::format("can't make {}: {}", folder.string(), error.message()));
  if (auto written = write_file(ask.path, *png); !written)
    return unexpected(fmt::format("can't write the shot: {}", written.error()));

  PageShot shot;
  shot.final_url = final_state.href;
  shot.title = trimmed(final_state.title);
  shot.boxes = std::move(boxes);
  shot.login_wall = note;
  shot.width = pixels->width;
  shot.height = pixels->height;
  shot.matches = found ? static_cast<std::int64_t>(found->match.count) : 0;
  shot.banners_hidden = *banners;
  shot.top = *top;
  shot.page_height = page_height;
  // 0 means no quote was searched for, 1 a match and 2 a loose match.
  shot.fold = found ? (found->match.loose ? 2 : 1) : 0;
  shot.settled = first->quiet && second->quiet;
  shot.capped = window.cut;
  return shot;
}

}  // namespace corvelin::web

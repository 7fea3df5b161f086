#pragma once
// One web page opened for capture: a page view with its size, and what the still and scrolling captures do
// with the page, each a script evaluated in it: wait until it settles, read its state, hide cookie banners,
// look for a sign-in form, wait for pictures near the viewport, read its headings, find a quoted passage and
// measure its lines, and scroll. Also the two scripts a scrolling capture runs frame by frame.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "core/page_capture/highlight_boxes.h"
#include "core/page_capture/page_facts.h"
#include "core/page_capture/quote_search.h"
#include "core/result.h"
#include "media/web/page_view.h"

namespace corvelin::web {

struct PageState {
  std::string ready;         // document.readyState
  std::string fonts;         // document.fonts.status
  std::int64_t images = 0;   // pictures not complete and not lazy
  std::int64_t pending = 0;  // fetches and XMLHttpRequests the page's scripts have under way
  double height = 0;         // the larger of the root's and the body's scroll height
  std::int64_t resources = 0;
  std::string title;
  std::string href;
  std::int64_t status = 0;  // the navigation's HTTP status, 0 when unknown
  std::int64_t text = 0;    // length of the body's visible text
  double scrollY = 0;

  friend bool operator==(const PageState&, const PageState&) = default;
};

// The state read leniently from the state script's JSON text: a field missing or of another type keeps its
// default. Fails with "the page's state didn't read" for text that is not a JSON object.
Result<PageState, std::string> read_page_state(std::string_view json);

struct Settled {
  bool quiet = false;
  PageState state;
};

struct Found {
  page_capture::QuoteMatch match;
  std::vector<Rect> boxes;  // line boxes, document coordinates
};

// The 30 selectors of cookie banners, in order.
std::span<const std::string_view> banner_selectors();
// The script injected at the start of every document: silent media, request counting, banner style.
std::string start_script();
// The frame script: scrolls to y (below 0 or NaN: 0), draws mark i at progress[i], flags the paint.
std::string frame_js(std::span<const double> progress, double y);
// The marks script: a host of zero-width marks over the boxes in the colour, at opacity 0.45.
std::string marks_js(std::span<const page_capture::MarkBox> marks, std::string_view colour);

class PageSession {
 public:
  static Result<PageSession, std::string> open(std::string_view address, double width, double height,
                                               const EgressPolicy& policy = {}, const PageTimes& times = {});

  double width() const { return width_; }
  double height() const { return height_; }
  const View& view() const { return view_; }

  Result<PageState, std::string> state() const;
  // Waits until the page has been quiet for a while, up to the limit (not settled then, with the last state).
  // Fails when the page answered an error, never loaded, or was led where the view doesn't load.
  Result<Settled, std::string> settle(std::chrono::milliseconds limit) const;
  Result<std::int64_t, std::string> hide_banners() const;
  Result<page_capture::LoginSigns, std::string> login_signs(std::string_view asked) const;
  Result<bool, std::string> wait_for_pictures(std::chrono::milliseconds limit) const;
  Result<std::vector<page_capture::Heading>, std::string> headings() const;
  Result<std::optional<Found>, std::string> find(std::string_view quote) const;
  Result<std::vector<Rect>, std::string> rects(const page_capture::QuoteMatch& match) const;
  Result<double, std::string> scroll_to(double y) const;

 private:
  PageSession(View view, double width, double height) : view_(std::move(view)), width_(width), height_(height) {}

  View view_;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace corvelin::web

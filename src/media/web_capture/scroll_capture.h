#pragma once
// A scrolling capture: a movie of the page that starts at the top, a heading or the heading above the quote,
// scrolls smoothly down to the quoted passage, holds, and draws highlight marks over its lines one after
// another. Every frame is drawn in the live page (scroll, move the marks, wait for the paint and the pictures,
// snapshot at scale 2) and written as ProRes 422.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/rect.h"
#include "core/page_capture/page_shot.h"
#include "core/page_capture/quote_search.h"
#include "core/page_capture/scroll_plan.h"
#include "core/result.h"
#include "media/web/page_session.h"

namespace corvelin::web::scroll {

// One measurement of the path.
struct Measure {
  std::vector<Rect> rects;  // the quote's line boxes, document coordinates
  page_capture::ScrollStart start;
  page_capture::QuoteMatch quote;
  double page_height = 0;  // at least the view height
  double end_y = 0;        // the quote's middle at the view's middle, within the page
  bool centred = false;
};

Result<Measure, std::string> measure(const PageSession& session, const page_capture::QuoteMatch& quote,
                                     const page_capture::ScrollFrom& from, double view_height);

// Consumes the settled session: `settled` and `first` are the first settle's, `banners` the count hidden,
// `note` the sign-in note.
Result<page_capture::PageShot, std::string> capture(const page_capture::PageAsk& ask,
                                                    const page_capture::ScrollAsk& scroll, std::string_view address,
                                                    PageSession session, bool settled, const PageState& first,
                                                    std::int64_t banners, const std::optional<std::string>& note);

}  // namespace corvelin::web::scroll

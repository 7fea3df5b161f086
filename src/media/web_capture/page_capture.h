#pragma once
// A web page as timeline material: a still PNG of one screen or of the whole page (up to 4,000 points), with
// the quoted passage's line boxes measured in picture pixels, or (with a scroll part) a movie that travels to
// the quote. This is the entry of both: it checks that capture is allowed and possible, opens and settles the
// page, hides banners and notes a sign-in wall, then makes the still or hands over to the scrolling capture.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/page_capture/page_shot.h"
#include "core/result.h"
#include "media/web/egress_gate.h"
#include "media/web/page_view.h"

namespace corvelin::web {

using page_capture::PageAsk;
using page_capture::PageShot;
using page_capture::ScrollAsk;

// What a capture may reach besides the open network, and its waits; tests give their loopback site and
// shorter times, the application neither.
struct CaptureOptions {
  EgressPolicy policy;
  PageTimes times;
};

// Asks the privacy switch of page capture first; refused, nothing is loaded.
Result<PageShot, std::string> capture(const PageAsk& ask, const CaptureOptions& options = {});
// What the application installs as the engine's page capturer: `capture` with these options.
std::function<Result<PageShot, std::string>(const PageAsk&)> page_capturer(CaptureOptions options = {});
// The capture itself, without the privacy check.
Result<PageShot, std::string> session_capture(const PageAsk& ask, const CaptureOptions& options = {});

// The message for a quote that isn't on the page, with the sign-in note after it when there is one.
std::string not_on_page(std::string_view quote, const std::optional<std::string>& note);

// Premultiplied RGBA laid over white: three bytes a pixel, or four with alpha 255. Trailing bytes that make
// no whole pixel are ignored.
std::vector<std::uint8_t> rgb_over_white(std::span<const std::uint8_t> rgba);
std::vector<std::uint8_t> rgba_over_white(std::span<const std::uint8_t> rgba);

}  // namespace corvelin::web

#pragma once
// Page capture as the application offers it: the engine's capturer, which loads nothing until the person
// allowed page loading once ("pageCaptureAllowed" in the settings), and the "From a page" sheet's fields
// checked into the engine's request.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "api/ops/graphics/page_capture_op.h"
#include "core/result.h"
#include "core/time/time.h"
#include "media/web_capture/page_capture.h"

namespace corvelin::app::capture_pages {

using Capturer = std::function<Result<web::PageShot, std::string>(const web::PageAsk&)>;

inline constexpr std::string_view kNotAllowed =
    "Loading web pages is off until the person allows it once in Nimbrello (Library \u203a Media \u203a From a "
    "page\u2026). Ask them to, then try again.";

// Reads "settings.json" in the folder afresh on every call, so the person's choice counts from the next
// capture on; allowed, it captures through `web::capture`, which still asks the privacy switch and the
// egress gate. Safe to call from any thread.
Capturer capturer(std::filesystem::path settings_folder, web::CaptureOptions options = {});

// The options with the one loopback address of `allow` ("127.0.0.1:<port>", the test allowance) added to
// the egress policy, in a test process only; any other text, or any text outside a test process, changes
// nothing and is told in one line on standard error.
web::CaptureOptions with_test_allowance(web::CaptureOptions options, std::optional<std::string_view> allow,
                                        bool test_process);

// The "From a page" sheet's fields as typed.
struct SheetFields {
  std::string url;
  std::string quote;
  std::string width;           // pixels, with or without "px"
  std::string travel;          // seconds
  std::string hold;            // seconds
  std::string colour = "kit";  // "blue", "pink", "yellow", "green", "orange" or "kit"
  std::optional<std::string> layout;
  bool full_page = false;
  bool scroll = false;
  bool from_heading = false;
};

inline constexpr std::int64_t kNarrowestWidth = 320;
inline constexpr std::int64_t kWidestWidth = 2560;

// The engine's request for the fields at that playhead time, or the first check's message.
Result<PageCaptureRequest, std::string> request(const SheetFields& fields, Time at);

// A duration typed in seconds ("2.5", "2.5s", "2.5 s"), rounded to whole 1/48,000 s; none when blank. The
// message names the field by its label.
Result<std::optional<Time>, std::string> seconds(std::string_view label, std::string_view text);

}  // namespace corvelin::app::capture_pages

/*
 * Checks what was typed in the sheet and guards the page capture behind a setting. `request` trims
 * each text, passes the width to `whole_number` and the durations to `seconds`, and stops at the
 * first field that fails, with a message naming it. Separately, `capturer` returns a callable that
 * reads the settings and only then hands its ask to `web::capture`, with options that
 * `with_test_allowance` may have widened beforehand.
 */
#include "app/page_capture/page_capture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "app/library/secret_store.h"
#include "app/library/settings.h"
#include "core/page_capture/page_facts.h"
#include "core/text/unicode_text.h"
#include "media/web/egress_gate.h"

namespace corvelin::app::capture_pages {

namespace {

// The capturer reads one setting; the sign-in token the key store keeps is none of its business.
class NoSecrets final : public SecretStore {
 public:
  std::optional<std::string> secret(std::string_view) override { return std::nullopt; }
  // A write fails with a message instead of seeming to succeed, so no caller can believe a secret
  // was kept.
  Result<void, std::string> set_secret(std::string_view, std::string_view) override {
    return unexpected(std::string("no key store here"));
  }
};

std::string_view trim(std::string_view text) { return trim_whitespace_and_newlines(text); }

// Takes the suffix off as often as it repeats, so "3ss" becomes "3". The suffix must not be empty:
// every text ends with an empty one, and the loop would never finish.
std::string_view without_suffix(std::string_view text, std::string_view suffix) {
  while (text.ends_with(suffix)) text.remove_suffix(suffix.size());
  return text;
}

// `std::from_chars` takes a minus but no plus, so one leading plus is dropped first. The parse
// must end exactly at the end of the text: "12.5" stops at the point and gives none, as does a
// number too large for 64 bits.
std::optional<std::int64_t> whole_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

Capturer capturer(std::filesystem::path settings_folder, web::CaptureOptions options) {
  return [folder = std::move(settings_folder),
          options = std::move(options)](const web::PageAsk& ask) -> Result<web::PageShot, std::string> {
    NoSecrets none;
    // Anything but a stored true refuses, before the ask is looked at.
    if (Settings::load(folder, none).pageCaptureAllowed != true) return unexpected(std::string(kNotAllowed));
    const char* shape = ask.scroll ? ", a scroll" : ask.full_page ? ", full page" : "";
    // The line tells that there is a quote, but neither its words nor the page's address.
    std::fputs(
        fmt::format("corvelin-app: capturing a page{} at {} px{}\n", ask.quote ? " with a quote" : "", ask.width, shape)
            .c_str(),
        stderr);
    return web::capture(ask, options);
  };
}

web::CaptureOptions with_test_allowance(web::CaptureOptions options, std::optional<std::string_view> allow,
                                        bool test_process) {
  if (!allow) return options;
  constexpr std::string_view kLoopback = "127.0.0.1:";
  std::uint16_t port = 0;
  // Text without the exact prefix leaves `digits` empty, which the check below refuses together
  // with a missing port.
  const std::string_view digits = allow->starts_with(kLoopback) ? allow->substr(kLoopback.size()) : "";
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The 16-bit `port` makes 70000 fail as out of range. Port 0 parses, so it needs its own test,
  // and the end check refuses trailing characters such as a space.
  if (!test_process || digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port == 0) {
    std::fputs("corvelin-app: CORVELIN_PAGE_CAPTURE_ALLOW ignored: only a test process may allow 127.0.0.1:<port>\n",
               stderr);
    return options;
  }
  options.policy.allowed.push_back({*web::parse_ip("127.0.0.1"), port});
  return options;
}

// "2.5 s" loses its suffix, then the space before it, and gives 2.5 × 48,000 = 120,000 samples, or
// 1,764,000,000 flicks at 14,700 each.
Result<std::optional<Time>, std::string> seconds(std::string_view label, std::string_view text) {
  const std::string_view given = trim(text);
  if (given.empty()) return std::optional<Time>{};
  const std::string_view number = trim(without_suffix(given, "s"));
  double value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Beyond what a Time can count is as unreadable as a word: rounding it would overflow.
  constexpr double kMostSamples = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 14'700);
  // `std::from_chars` also reads "nan" and "inf", so being parsed is not enough. The upper bound
  // keeps the multiplication by 14,700 below within 64 bits.
  if (number.empty() || ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value) ||
      !(value > 0) || value * 48'000.0 >= kMostSamples)
    return unexpected(fmt::format("{}: \"{}\" isn't a number of seconds.", label, given));
  // A positive time under half a sample is still a time: it lasts one sample, never none.
  return std::optional<Time>{Time{std::max<long long>(std::llround(value * 48'000.0), 1) * 14'700}};
}

Result<PageCaptureRequest, std::string> request(const SheetFields& fields, Time at) {
  auto url = page_capture::check_url(fields.url);
  if (!url) return unexpected(std::move(url.error()));

  std::optional<std::int64_t> width;
  if (const std::string_view typed = trim(fields.width); !typed.empty()) {
    const auto number = whole_number(trim(without_suffix(typed, "px")));
    if (!number) return unexpected(fmt::format("Width: \"{}\" isn't a number of pixels.", typed));
    if (*number < kNarrowestWidth || *number > kWidestWidth)
      return unexpected(fmt::format("Width: {} px is outside {} to {} px.", *number, kNarrowestWidth, kWidestWidth));
    width = *number;
  }

  std::optional<std::string> quote;
  if (const std::string_view q = trim(fields.quote); !q.empty()) quote = std::string(q);

  std::optional<ScrollRequest> scroll;
  // Travel and hold are read only for a scroll, so unreadable text left in them doesn't stop a
  // still.
  if (fields.scroll) {
    if (!quote) return unexpected(std::string("A scroll needs a quote: it scrolls to the words and holds on them."));
    auto travel = seconds("Travel", fields.travel);
    if (!travel) return unexpected(std::move(travel.error()));
    auto hold = seconds("Hold", fields.hold);
    if (!hold) return unexpected(std::move(hold.error()));
    scroll = ScrollRequest{fields.from_heading ? "heading" : "top", *travel, std::nullopt, *hold};
  }

  PageCaptureRequest out;
  out.url = std::move(*url);
  out.quote = std::move(quote);
  out.width = width;
  out.at = at;
  // With both boxes ticked the scroll wins.
  out.fullPage = fields.full_page && !fields.scroll;
  out.scroll = std::move(scroll);
  out.highlight = true;
  // "kit" is the sheet's own word for no chosen colour, so the request leaves the colour unset.
  if (fields.colour != "kit") out.colour = fields.colour;
  out.layout = fields.layout;
  out.author = "user";
  return out;
}

}  // namespace corvelin::app::capture_pages

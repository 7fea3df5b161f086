// The "From a page" sheet's fields as a person types them (address, quote, width, travel and hold, colour,
// layout and the three switches) go through the request's checks without a crash, and a request that passes
// keeps the width inside its range, a scroll only with a quote, and durations above zero.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/page_capture/page_capture.h"
#include "core/json/utf8.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::capture_pages;

void check(bool ok) {
  if (!ok) std::abort();
}

// The next line of the text, or the rest of it.
std::string take_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string line(text.substr(0, end));
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t switches = data[0];
  const std::string all = utf8::lossy(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::string_view rest = all;

  SheetFields fields;
  fields.url = take_line(rest);
  fields.quote = take_line(rest);
  fields.width = take_line(rest);
  fields.travel = take_line(rest);
  fields.hold = take_line(rest);
  if (std::string colour = take_line(rest); !colour.empty()) fields.colour = std::move(colour);
  if (std::string layout = take_line(rest); !layout.empty()) fields.layout = std::move(layout);
  fields.full_page = (switches & 1) != 0;
  fields.scroll = (switches & 2) != 0;
  fields.from_heading = (switches & 4) != 0;

  const auto asked = request(fields, Time::from_seconds(static_cast<double>(switches >> 3)));
  if (asked) {
    if (asked->width) check(*asked->width >= kNarrowestWidth && *asked->width <= kWidestWidth);
    if (asked->scroll) {
      check(asked->quote.has_value() && !asked->fullPage);
      if (asked->scroll->travel) check(asked->scroll->travel->flicks > 0);
      if (asked->scroll->hold) check(asked->scroll->hold->flicks > 0);
    }
  } else {
    check(!asked.error().empty());
  }

  const auto typed = seconds("Travel", fields.travel);
  if (typed && *typed) check((*typed)->flicks > 0);
  return 0;
}

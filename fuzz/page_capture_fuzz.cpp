// Page facts as the project metadata holds them, and the other texts a page capture reads from outside (page
// text pieces and a quote, boxes in clip parameters, addresses, titles), go through their readers without a
// crash. Facts that read are written back and read the same; a box's text reads back as the same box; a found
// quote's offsets lie inside its pieces.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/page_capture/highlight_boxes.h"
#include "core/page_capture/page_facts.h"
#include "core/page_capture/quote_search.h"

namespace {

using namespace corvelin;
using namespace corvelin::page_capture;

void check(bool ok) {
  if (!ok) std::abort();
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) units += utf8::decode_next(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = utf8::lossy(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::map<std::string, std::string> metadata = {{PageFacts::metadata_key("m"), text}};
  if (const std::optional<PageFacts> facts = PageFacts::of(metadata, "m")) {
    const auto again = from_json<PageFacts>(parse(to_compact(to_json(*facts))).value());
    check(again.has_value() && *again == *facts);
    (void)HighlightPlacement::over(facts->boxes, static_cast<double>(facts->width), static_cast<double>(facts->height));
    (void)line_boxes(facts->boxes);
    (void)mark_boxes(facts->boxes, static_cast<double>(facts->page_width));
  }

  if (const std::optional<Rect> box = parse_box(text)) check(parse_box(box_text(*box)) == box);
  (void)check_url(text);
  (void)ScrollFrom::parse(text);
  (void)login_wall(LoginSigns{"https://a.test/", text, text, 0});
  (void)colour_hex(text, text);

  // The text as page pieces (split at "|") and its first line as the quote.
  std::vector<std::string> pieces;
  for (std::size_t start = 0;;) {
    const std::size_t bar = text.find('|', start);
    pieces.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  const std::string quote = text.substr(0, text.find('\n'));
  if (const std::optional<QuoteMatch> match = find_quote(pieces, quote)) {
    check(match->count >= 1);
    check(match->start_node <= match->end_node && match->end_node < pieces.size());
    check(match->start_offset < utf16_length(pieces[match->start_node]));
    check(match->end_offset <= utf16_length(pieces[match->end_node]));
  }
  return 0;
}

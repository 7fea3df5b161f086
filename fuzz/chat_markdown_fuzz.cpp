// Any bytes an agent or a person writes read as chat Markdown, references, times and menu queries without
// a crash, and what comes out holds: a clip or take reference is written in a form that reads back as itself, a
// time is never negative, a menu's trigger lies inside the text, and every span's text is well-formed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/agent_model/markdown.h"
#include "app/agent_model/refs.h"
#include "core/json/utf8.h"

namespace {

using namespace corvelin;
using namespace corvelin::app::agent;

void check(const std::vector<markdown::Span>& spans) {
  for (const markdown::Span& span : spans) {
    if (!utf8::is_valid(span.text)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (const markdown::Block& block : markdown::parse(bytes)) {
    if (const auto* paragraph = std::get_if<markdown::Paragraph>(&block.value)) check(paragraph->spans);
    if (const auto* list = std::get_if<markdown::List>(&block.value)) {
      for (const markdown::Item& item : list->items) check(item.spans);
    }
    if (const auto* code = std::get_if<markdown::Code>(&block.value)) {
      if (!utf8::is_valid(code->text)) std::abort();
    }
  }
  check(markdown::inline_spans(bytes));
  check(markdown::links_only(bytes));
  if (const auto found = markdown::link_at(bytes)) {
    if (found->rest.size() + 4 > bytes.size()) std::abort();
  }

  if (const auto link = refs::Link::parse(bytes)) {
    // Times are written in whole seconds (which can round past the longest time read), so only clips and
    // takes must read back as themselves.
    const std::string source = link->source();
    const auto again = refs::Link::parse(std::string_view(source).substr(2, source.size() - 4));
    const bool named =
        std::holds_alternative<refs::Link::Clip>(link->value) || std::holds_alternative<refs::Link::Take>(link->value);
    if (named && again != link) std::abort();
    (void)link->plain_text();
  }
  if (const auto ms = refs::parse_time(bytes)) {
    if (*ms < 0 || *ms > 10'000'000'000) std::abort();
  }
  if (const auto query = refs::menu_query(bytes)) {
    if (query->position >= bytes.size() && !bytes.empty()) std::abort();
  }
  (void)refs::shortened(bytes);
  return 0;
}

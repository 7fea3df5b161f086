// Any text (bytes made valid UTF-8 first) goes through the composition readers, rewrites and the web-view
// check without a crash.
// Every reported offset and range lies inside the text on character boundaries, every rewrite gives valid
// UTF-8, a root attribute that was set reads back, and declarations written with with_declarations are read
// back by parse_composition (where the start tags they go into are closed).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/composition_reader.h"
#include "core/composition/composition_rewrite.h"
#include "core/composition/tag_scanner.h"
#include "core/composition/webkit_lint.h"
#include "core/json/utf8.h"

namespace {

using namespace corvelin::composition;

void check(bool ok) {
  if (!ok) std::abort();
}

bool on_boundary(std::string_view text, std::size_t at) {
  return at == text.size() || (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

void check_range(std::string_view text, ByteRange range) {
  check(range.start <= range.end && range.end <= text.size());
  check(on_boundary(text, range.start) && on_boundary(text, range.end));
}

void check_tag(std::string_view text, const Tag& tag) {
  check(tag.start < text.size() && text[tag.start] == '<');
  check(tag.end <= text.size() && tag.start < tag.end && on_boundary(text, tag.end));
  for (const Attribute& attribute : tag.attributes)
    if (attribute.value_span) check_range(text, *attribute.value_span);
}

void check_rewrite(std::string_view result) { check(corvelin::utf8::is_valid(result)); }

void check_readers(std::string_view text) {
  for (const Tag& tag : walk_tags(text, WalkStop::never)) check_tag(text, tag);
  if (const auto root = root_and_children(text)) {
    check_tag(text, root->first);
    for (const Tag& child : root->second) check_tag(text, child);
  }
  for (const TextRun& run : text_runs(text)) check_range(text, run.range);
  for (const ColourLiteral& literal : colour_literals(text)) {
    check(literal.key.size() == 7 && !literal.ranges.empty());
    for (const ByteRange& range : literal.ranges) check_range(text, range);
  }
  for (const std::string& url : remote_urls(text)) check(text.find(url) != std::string_view::npos);
  (void)parse_composition(text);
  (void)marks_surfaces(text);
  (void)webkit_lint(text);
  check(corvelin::utf8::is_valid(strip_comments(text, true)));
}

void check_root_attribute(std::string_view text) {
  const std::optional<Tag> root = find_tag(text, WalkStop::composition_root);
  for (const std::string_view value : {"10", "two words", "a\"b'<c>&d/", ""}) {
    const std::string result = with_root_attribute(text, "data-label", value);
    check_rewrite(result);
    // In a start tag that never closes the new text may land inside an unclosed quote.
    if (!root || root->end == text.size()) continue;
    const Attribute* before = root->attribute("data-label");
    if (before && !before->value_span) continue;  // a valueless attribute stays first
    const std::optional<Tag> after = find_tag(result, WalkStop::composition_root);
    check(after && after->attribute("data-label") && after->attribute("data-label")->value == value);
  }
}

// The declarations that with_declarations wrote are read back when the html element is one that
// parse_composition reads: at or before the root.
void check_declarations(std::string_view text, const std::vector<VariableDecl>& declarations) {
  const auto written = with_declarations(text, declarations);
  if (!written) return;
  check_rewrite(*written);
  const auto info = parse_composition(*written);
  if (!info) return;
  for (const Tag& tag : walk_tags(*written, WalkStop::composition_root)) {
    if (tag.name == "html") {
      check(info->variables == declarations);
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = corvelin::utf8::lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  check_readers(text);
  check_root_attribute(text);

  for (const std::string_view layer : {"background", "behind", "glass", "front"})
    check_rewrite(with_layer(text, layer));
  check_rewrite(with_duration(text, 2.0004));
  check_rewrite(with_size(text, 1920, 1080));
  check_rewrite(with_head_block(text, "<style>x</style>"));
  const std::string unmarked = with_no_timeline(text);
  check_rewrite(unmarked);
  if (const auto root = find_tag(text, WalkStop::composition_root); root && root->end < text.size())
    check(with_no_timeline(unmarked) == unmarked);

  const std::vector<VariableDecl> tricky = {
      {"t", "Tom's \"big\" & <b> day", VariableKind::string, corvelin::ParamValue::string("a'b&amp; c"), {}},
      {"e", "E", VariableKind::enumeration, corvelin::ParamValue::string("x"), {}},
      {"n", "N", VariableKind::number, corvelin::ParamValue::number(-0.5), {"1", "2 3"}},
  };
  check_declarations(text, tricky);
  if (const auto info = parse_composition(text); info && !info->variables.empty())
    check_declarations(text, info->variables);
  return 0;
}

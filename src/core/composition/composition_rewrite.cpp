/*
 * Computes edits as byte offsets into the given text and returns fresh strings, leaving the input
 * untouched. The editing functions locate one tag through find_tag, turn its offsets into a range
 * or insertion point, and pass that to spliced or inserted. Offsets hold only for the text that
 * was scanned, so a second edit must scan the result of the first. The queries work differently:
 * colour_literals walks the tags and feeds CSS regions to a ColourCollector, while remote_urls
 * searches the raw text and judges each hit by the characters around it. Nothing is kept between
 * calls.
 */
#include "core/composition/composition_rewrite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/composition/composition_reader.h"
#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/json/writer.h"
#include "core/numeric/decimal_rounding.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::composition {

namespace {

struct Entity {
  char c;
  std::string_view text;
};

// Any text as an attribute value, quoted either way.
constexpr std::array<Entity, 5> kAttributeEntities = {
    {{'&', "&amp;"}, {'"', "&quot;"}, {'\'', "&#39;"}, {'<', "&lt;"}, {'>', "&gt;"}}};
// The declarations' JSON in a quoted attribute value.
constexpr std::array<Entity, 3> kDeclarationEntities = {{{'&', "&amp;"}, {'\'', "&#39;"}, {'"', "&quot;"}}};

// Works in a single pass over the source characters, so the "&" of an entity just written is not
// escaped again: a"&b becomes a&quot;&amp;b.
std::string escaped(std::string_view text, std::span<const Entity> entities) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto entity = std::find_if(entities.begin(), entities.end(), [c](const Entity& e) { return e.c == c; });
    if (entity == entities.end())
      out += c;
    else
      out += entity->text;
  }
  return out;
}

// The range must lie inside the text with start not after end. An empty range removes nothing,
// which is how inserted reuses this.
std::string spliced(std::string_view text, ByteRange range, std::string_view piece) {
  std::string out;
  out.reserve(text.size() - range.size() + piece.size());
  out.append(text.substr(0, range.start)).append(piece).append(text.substr(range.end));
  return out;
}

std::string inserted(std::string_view text, std::size_t at, std::string_view piece) {
  return spliced(text, ByteRange{at, at}, piece);
}

// Looks only at the byte before the value, which is enough because a value span excludes its
// quotes. The start check keeps the index from going below zero.
bool is_quoted(std::string_view text, ByteRange span) {
  return span.start > 0 && (text[span.start - 1] == '"' || text[span.start - 1] == '\'');
}

// The text with a new attribute (" name" or " name=...") put before the tag's ">", or before its "/" when it
// closes itself. After a dangling "=" ("a=>", "a=/>") the new attribute would be read as that attribute's
// value, so the dangling attribute gets an empty quoted value first.
std::string with_new_attribute(std::string_view text, const Tag& tag, std::string_view attribute) {
  // A self-closing tag has its "/" right before the ">", hence one byte back. For an unterminated
  // tag the end is the text's end, so the attribute is simply appended there.
  const std::size_t at = is_self_closing(text, tag) ? tag.end - 1 : tag.end;
  const std::optional<ByteRange> last = tag.attributes.empty() ? std::nullopt : tag.attributes.back().value_span;
  if (last && !is_quoted(text, *last) && last->start >= at) return inserted(text, at, fmt::format("\"\"{}", attribute));
  return inserted(text, at, attribute);
}

// Just after the start tag, at most the text's end.
std::size_t after_start_tag(std::string_view text, const Tag& tag) { return std::min(tag.end + 1, text.size()); }

// Whether an unquoted attribute value could carry the text: it must not be empty, hold markup white space or
// end in "/" (which would close the tag).
bool fits_unquoted(std::string_view value) {
  // Quotes and angle brackets need no test here because the caller passes text that is already
  // entity-escaped.
  return !value.empty() && value.back() != '/' && value.find_first_of("\t\n\f\r ") == std::string_view::npos;
}

// Tells a complete colour from the front of a longer word: the run in "#a1f-x" has three hex
// digits but the "-" continues it, so it is not taken.
bool continues_identifier(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Expects three or six hex digits. Three are doubled one by one, so "0af" gives "#00AAFF", the
// same key as "00aaff".
std::string colour_key(std::string_view digits) {
  std::string key = "#";
  for (char c : digits) {
    const char upper = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    key += upper;
    if (digits.size() == 3) key += upper;
  }
  return key;
}

// Gathers literals over several scan calls, grouping equal colours under one entry. Ranges are
// offsets into the text passed to scan, so all calls of one collector must use the same text.
class ColourCollector {
 public:
  // Scans one CSS region: a style sheet, whose selectors hold id selectors rather than colours, or the
  // declarations of a style attribute.
  void scan(std::string_view text, ByteRange region, bool sheet) {
    const std::string_view css = text.substr(0, region.end);
    std::size_t depth = 0;
    std::size_t i = region.start;
    while (i < region.end) {
      const char c = css[i];
      if (c == '/' && i + 1 < region.end && css[i + 1] == '*') {
        const std::size_t close = css.find("*/", i + 2);
        i = close == std::string_view::npos ? region.end : close + 2;
      } else if (c == '{') {
        ++depth;
        ++i;
      } else if (c == '}') {
        // The depth is unsigned: letting a stray "}" take it below zero would wrap it to a huge
        // value, and top-level id selectors would then pass for colours.
        if (depth > 0) --depth;
        ++i;
      } else if (c == '#' && !(sheet && depth == 0)) {
        std::size_t j = i + 1;
        while (j < region.end && ascii_hex_value(css[j]) >= 0) ++j;
        const std::size_t digits = j - i - 1;
        if ((digits == 3 || digits == 6) && (j == region.end || !continues_identifier(css[j])))
          add(colour_key(css.substr(i + 1, digits)), ByteRange{i, j});
        // Resumes after the whole digit run whether or not it was accepted, so "#abcd" is dropped
        // as one piece. With no digits this still moves past the "#".
        i = j;
      } else {
        ++i;
      }
    }
  }

  // Moves the list out but leaves the index filled, so this must be the last call on a collector.
  std::vector<ColourLiteral> take() { return std::move(literals_); }

 private:
  void add(std::string key, ByteRange range) {
    // The index stores a position in literals_, which stays valid when the vector grows.
    // try_emplace copies the key here, so moving it on the next line is fine.
    const auto [at, fresh] = index_.try_emplace(key, literals_.size());
    if (fresh) literals_.push_back(ColourLiteral{std::move(key), {}});
    literals_[at->second].ranges.push_back(range);
  }

  std::vector<ColourLiteral> literals_;
  std::unordered_map<std::string, std::size_t> index_;
};

// The code point that ends just before byte `end` and the offset where it starts.
std::pair<char32_t, std::size_t> previous_character(std::string_view text, std::size_t end) {
  // Needs end above zero. Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so
  // a multi-byte space is seen as one character.
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t i = start;
  return {utf8::decode_next(text, i), start};
}

// Whether the address at `at` stands where a value starts: after a quote, "(" or "=", white space aside.
bool starts_a_value(std::string_view text, std::size_t at) {
  // Walks backwards one character at a time, and the first one that is not white space decides.
  // Reaching the start of the text means no value was opened.
  for (std::size_t end = at; end > 0;) {
    const auto [c, start] = previous_character(text, end);
    if (!is_white_space(c)) return c == '"' || c == '\'' || c == '(' || c == '=';
    end = start;
  }
  return false;
}

// Returns the offset of the first delimiter, or the text's size. Each character is decoded through
// a separate cursor, so the delimiter itself stays outside the address.
std::size_t address_end(std::string_view text, std::size_t at) {
  std::size_t i = at;
  while (i < text.size()) {
    std::size_t next = i;
    const char32_t c = utf8::decode_next(text, next);
    if (is_white_space(c) || c == '"' || c == '\'' || c == ')' || c == '<' || c == '>' || c == '`') break;
    i = next;
  }
  return i;
}

// Whether the address names a host: with the scheme or "//" removed, what is left has a "." or starts with
// localhost.
bool names_a_host(std::string_view address) {
  while (address.starts_with("https://")) address.remove_prefix(8);
  if (address.starts_with("http://")) address.remove_prefix(7);
  if (address.starts_with("//")) address.remove_prefix(2);
  return !address.empty() && (address.find('.') != std::string_view::npos || address.starts_with("localhost"));
}

}  // namespace

std::string with_root_attribute(std::string_view text, std::string_view name, std::string_view value) {
  const std::optional<Tag> root = find_tag(text, WalkStop::composition_root);
  if (!root) return std::string(text);
  const std::string safe = escaped(value, kAttributeEntities);
  const Attribute* attribute = root->attribute(name);
  if (attribute && attribute->value_span) {
    const ByteRange span = *attribute->value_span;
    // The existing quotes stay whichever kind they are, since both are escaped in the new value.
    // Without quotes the value is replaced bare only if it survives that way.
    if (is_quoted(text, span) || fits_unquoted(safe)) return spliced(text, span, safe);
    return spliced(text, span, fmt::format("\"{}\"", safe));
  }
  return with_new_attribute(text, *root, fmt::format(" {}=\"{}\"", name, safe));
}

std::string with_duration(std::string_view text, double seconds) {
  return with_root_attribute(text, "data-duration", message_number_text(rounded_to_decimals(seconds, 3)));
}

std::string with_size(std::string_view text, std::int64_t width, std::int64_t height) {
  // The width edit may shift the root's later bytes, so the height is set on its result, with a
  // new scan.
  const std::string sized = with_root_attribute(text, "data-width", std::to_string(width));
  return with_root_attribute(sized, "data-height", std::to_string(height));
}

std::string with_head_block(std::string_view text, std::string_view block) {
  if (block.empty()) return std::string(text);
  if (const std::optional<Tag> head_or_body = find_tag(text, WalkStop::head_or_body)) {
    if (head_or_body->name == "head") return inserted(text, after_start_tag(text, *head_or_body), block);
    return inserted(text, head_or_body->start, block);
  }
  // Reached only when there is neither a head nor a body tag.
  const std::optional<Tag> html = find_tag(text, WalkStop::html);
  return inserted(text, html ? after_start_tag(text, *html) : 0, block);
}

bool has_gsap_timeline(std::string_view text) {
  return find_ascii_insensitive(text, "gsap") != std::string_view::npos ||
         find_ascii_insensitive(text, "__timelines") != std::string_view::npos;
}

std::string with_no_timeline(std::string_view text) {
  if (has_gsap_timeline(text)) return std::string(text);
  const std::optional<Tag> root = find_tag(text, WalkStop::composition_root);
  // The check for an existing mark makes repeated calls return the same text.
  if (!root || root->has("data-no-timeline")) return std::string(text);
  return with_new_attribute(text, *root, " data-no-timeline");
}

std::string declarations_attribute_value(const std::vector<VariableDecl>& declarations) {
  return escaped(to_compact(declarations_json(declarations)), kDeclarationEntities);
}

// A missing or valueless attribute leads to an insertion five bytes after the tag's start, the
// length of "<html". Coming first matters when a bare attribute of the same name follows, because
// lookup takes the first match.
Result<std::string, std::string> with_declarations(std::string_view text,
                                                   const std::vector<VariableDecl>& declarations) {
  const std::string safe = declarations_attribute_value(declarations);
  const std::optional<Tag> html = find_tag(text, WalkStop::html);
  if (!html) return unexpected(std::string("the composition has no <html>"));
  if (const Attribute* attribute = html->attribute("data-composition-variables"); attribute && attribute->value_span) {
    const ByteRange span = *attribute->value_span;
    // The JSON may hold white space and ">", which an unquoted value cannot carry.
    return is_quoted(text, span) ? spliced(text, span, safe) : spliced(text, span, fmt::format("'{}'", safe));
  }
  // Right after the element name, so the new attribute comes first.
  return inserted(text, html->start + 5, fmt::format(" data-composition-variables='{}'", safe));
}

std::string with_layer(std::string_view text, std::string_view layer_id) {
  const std::optional<Tag> root = find_tag(text, WalkStop::composition_root);
  if (!root) return std::string(text);
  std::string id;
  // Uses the decoded attribute value and escapes it again for a CSS string, so an id a"b\c is
  // written a\"b\\c. This relies on the root found above having data-composition-id, as the
  // pointer is not checked.
  for (char c : root->attribute("data-composition-id")->value) {
    if (c == '\\' || c == '"') id += '\\';
    id += c;
  }
  const std::string sel = fmt::format("[data-composition-id=\"{}\"]", id);
  // Glass children are hidden in every layer but "glass", whatever their depth. Children without
  // data-depth show up in the front layer only, since its rule hides just those with another
  // depth.
  std::string hidden;
  if (layer_id == "background")
    hidden = fmt::format("{0} > :not([data-depth=\"background\"]), {0} > [data-glass]", sel);
  else if (layer_id == "behind")
    hidden = fmt::format("{0} > :not([data-depth=\"behind\"],[data-depth=\"behindSubject\"]), {0} > [data-glass]", sel);
  else if (layer_id == "glass")
    hidden = fmt::format("{} > :not([data-glass])", sel);
  else
    hidden = fmt::format("{0} > [data-depth]:not([data-depth=\"front\"]), {0} > [data-glass]", sel);
  // Hidden children keep their place in the layout, unlike with display: none. Opacity also covers
  // descendants that set visibility back to visible, and !important outranks ordinary inline
  // styles.
  const std::string block = fmt::format(
      "<style data-corvelin-layer=\"{}\">{} {{ opacity: 0 !important; visibility: hidden !important; }}</style>",
      layer_id, hidden);
  const std::size_t head_end = find_ascii_insensitive(text, "</head");
  return inserted(text, head_end != std::string_view::npos ? head_end : after_start_tag(text, *root), block);
}

bool marks_surfaces(std::string_view text) { return find_tag(text, WalkStop::surface).has_value(); }

std::vector<ColourLiteral> colour_literals(std::string_view text) {
  ColourCollector collector;
  // A style element is scanned from after its ">" to the end of its raw text, and skipped if the
  // tag never closes. The same tag may also carry a style attribute, which is scanned separately.
  for (const Tag& tag : walk_tags(text, WalkStop::never)) {
    if (tag.name == "style" && tag.end < text.size())
      collector.scan(text, ByteRange{tag.end + 1, skip_raw_text(text, tag.end + 1, "style")}, true);
    if (const Attribute* style = tag.attribute("style"); style && style->value_span)
      collector.scan(text, *style->value_span, false);
  }
  return collector.take();
}

std::vector<std::string> remote_urls(std::string_view text) {
  static constexpr std::array<std::string_view, 3> kPasses = {"http://", "https://", "//"};
  std::vector<std::string> urls;
  // Holds views into the input text, not into urls, so they stay valid while that vector grows.
  // Addresses are compared exactly as spelled, including case.
  std::unordered_set<std::string_view> listed;
  for (const std::string_view pattern : kPasses) {
    // An occurrence inside the previous address ends where it ends, which keeps a pass linear.
    std::size_t end = 0;
    for (std::size_t at = find_ascii_insensitive(text, pattern); at != std::string_view::npos;
         at = find_ascii_insensitive(text, pattern, at + pattern.size())) {
      // In the "//" pass a preceding ":" means the slashes belong to a scheme, which the earlier
      // passes dealt with.
      if (at == 0 || (pattern == "//" && text[at - 1] == ':') || !starts_a_value(text, at)) continue;
      if (at >= end) end = address_end(text, at);
      const std::string_view address = text.substr(at, end - at);
      if (names_a_host(address) && listed.insert(address).second) urls.emplace_back(address);
    }
  }
  return urls;
}

}  // namespace corvelin::composition

/*
 * Reads what an HTML composition declares by scanning its markup from front to back, without
 * building a tree. Nesting is tracked by counters alone, and closing tags are not matched by name,
 * so badly nested input still gives a definite result. Parsing a composition walks the tags up to
 * the root for its attributes, then scans the text again for the root's children to work out the
 * layers. Text runs come from a separate pass that starts at the body tag, and their ranges are
 * byte offsets into the text passed in.
 */
#include "core/composition/composition_reader.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/json/parse.h"
#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::composition {

namespace {

constexpr std::string_view kNoRoot =
    "The composition has no root element with data-composition-id, which HyperFrames needs.";

// A trimmed number with every trailing "px" removed, as typed: none when it does not read.
std::optional<double> pixel_number(std::string_view value) {
  // White space is trimmed once, before the suffixes go. So " 10pxpx " ends up as "10", while "10
  // px" leaves "10 " with a space, which does not read.
  value = trim_whitespace_and_newlines(value);
  while (value.ends_with("px")) value.remove_suffix(2);
  return typed_decimal_to_double(value);
}

// Zero and negative values pass here, unlike in number(), so callers bring the result into range
// themselves. None means that the attribute is missing, unreadable or infinite, and the caller
// then keeps its default.
std::optional<double> finite_pixel_number(const Tag& tag, std::string_view name) {
  const Attribute* attribute = tag.attribute(name);
  if (!attribute) return std::nullopt;
  const std::optional<double> value = pixel_number(attribute->value);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Children that are not drawn, so declare no layer.
bool is_undrawn_child(std::string_view name) {
  static constexpr std::array<std::string_view, 8> kUndrawn = {"template", "noscript", "script", "link",
                                                               "meta",     "base",     "style",  "title"};
  return std::find(kUndrawn.begin(), kUndrawn.end(), name) != kUndrawn.end();
}

// A missing attribute means front, but an empty or unknown word is an error. White space around
// the word is ignored and case is not: " background " is accepted, "Front" is refused. The message
// quotes the value untrimmed, as it was given.
Result<Depth, std::string> child_depth(const Tag& child) {
  const Attribute* attribute = child.attribute("data-depth");
  if (!attribute) return Depth::front;
  const std::string_view word = trim_whitespace_and_newlines(attribute->value);
  if (word == "front") return Depth::front;
  if (word == "behind" || word == "behindSubject") return Depth::behindSubject;
  if (word == "background") return Depth::background;
  return unexpected(fmt::format("data-depth=\"{}\" on a <{}>: a root child's depth is behind, front or background.",
                                attribute->value, child.name));
}

// Each member keeps the default of GlassMaterial unless its attribute gives something usable. A
// blur of -4 becomes 0 and an edge of 1.5 becomes 1, but an infinite blur is ignored rather than
// clamped, and a blank tint leaves the tint unset.
GlassMaterial glass_material(const Tag& child) {
  GlassMaterial glass;
  if (const std::optional<double> blur = finite_pixel_number(child, "data-glass-blur"))
    glass.blur = std::max(0.0, *blur);
  if (const Attribute* tint = child.attribute("data-glass-tint")) {
    const std::string_view trimmed = trim_whitespace_and_newlines(tint->value);
    if (!trimmed.empty()) glass.tint = std::string(trimmed);
  }
  if (const std::optional<double> edge = finite_pixel_number(child, "data-glass-edge"))
    glass.edge = std::clamp(*edge, 0.0, 1.0);
  return glass;
}

bool has_letter_or_digit(std::string_view text) {
  // There is no step in the loop header because decode_next moves the index on itself. Going by
  // code point lets letters and digits outside ASCII count.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = utf8::decode_next(text, i);
    if (is_alphabetic(c) || is_number(c)) return true;
  }
  return false;
}

// Elements whose content is never visible text of the page.
bool is_skipped_whole(std::string_view name) {
  return is_raw_text_element(name) || name == "svg" || name == "template" || name == "noscript";
}

}  // namespace

std::optional<std::pair<Tag, std::vector<Tag>>> root_and_children(std::string_view text) {
  std::optional<Tag> root = find_tag(text, WalkStop::composition_root);
  if (!root) return std::nullopt;
  std::vector<Tag> children;
  if (opens_nothing(text, *root)) return std::pair{std::move(*root), std::move(children)};
  // The number of elements open below the root. In a p holding a b, followed by an img, the p is
  // taken at depth 0, the b is passed over at depth 1, and two closing tags bring the depth back
  // to 0 for the img.
  std::size_t depth = 0;
  for (std::size_t i = root->end + 1; std::optional<Markup> markup = next_markup(text, i);) {
    i = markup->resume;
    if (!markup->tag) {
      // Markup without a start tag can also be a comment, which must not change the depth.
      if (text[markup->at + 1] == '/') {
        if (depth == 0) break;  // whatever element it closes
        --depth;
      }
      continue;
    }
    Tag& tag = *markup->tag;
    // Skips script or style text so that markup inside it is not counted. The scan goes on at the
    // element's closing tag, which has to be seen to undo the depth raised below.
    if (is_raw_text_element(tag.name)) i = skip_raw_text(text, i, tag.name);
    // Worked out before the next line, which may move the tag away.
    const bool opens = !opens_nothing(text, tag);
    if (depth == 0) children.push_back(std::move(tag));
    if (opens) ++depth;
  }
  return std::pair{std::move(*root), std::move(children)};
}

std::optional<double> number(const Attribute* attribute) {
  if (!attribute) return std::nullopt;
  const std::optional<double> value = pixel_number(attribute->value);
  if (!value || !std::isfinite(*value) || !(*value > 0)) return std::nullopt;
  return value;
}

Result<CompositionInfo, std::string> parse_composition(std::string_view text) {
  const std::vector<Tag> tags = walk_tags(text, WalkStop::composition_root);
  // The walk stops at the root, so the root can only be the last tag. Without a root the last tag
  // is some other one, hence the check of its attribute.
  if (tags.empty() || !tags.back().has("data-composition-id")) return unexpected(std::string(kNoRoot));
  const Tag& root = tags.back();

  CompositionInfo info;
  // Only an html element before the root is found, since the walk went no further.
  const auto html = std::find_if(tags.begin(), tags.end(), [](const Tag& tag) { return tag.name == "html"; });
  if (html != tags.end()) {
    if (const Attribute* declared = html->attribute("data-composition-variables")) {
      if (const Result<Json, DecodeError> json = parse(declared->value)) info.variables = read_declarations(*json);
    }
  }
  // The check above guarantees the attribute, so the pointer is used directly. Its value may be
  // empty.
  info.id = root.attribute("data-composition-id")->value;
  info.width = number(root.attribute("data-width"));
  info.height = number(root.attribute("data-height"));
  info.duration = number(root.attribute("data-duration"));
  info.fps = number(root.attribute("data-fps"));
  info.layers = TRY(composition_layers(text));
  return info;
}

Result<std::vector<GraphicLayer>, std::string> composition_layers(std::string_view text) {
  const auto root = root_and_children(text);
  if (!root) return std::vector<GraphicLayer>{};
  // Indexed by the value of Depth, so a new depth needs a larger array here and a row in the table
  // below.
  std::array<bool, 3> seen{};  // by Depth
  std::optional<GraphicLayer> glass;
  bool declared = false;
  for (const Tag& child : root->second) {
    if (is_undrawn_child(child.name)) continue;
    // Undrawn children are skipped before this, so a bad depth on a style element is no error. A
    // glass child's depth is checked like the others.
    const Depth depth = TRY(child_depth(child));
    declared = declared || child.has("data-depth");
    if (child.has("data-glass")) {
      declared = true;
      // Later glass children add nothing. No glass child marks its depth as seen, so glass alone
      // does not create a front layer.
      if (!glass) glass = GraphicLayer{"glass", depth, glass_material(child)};
      continue;
    }
    seen[static_cast<std::size_t>(depth)] = true;
  }
  if (!declared) return std::vector<GraphicLayer>{};

  static constexpr std::array<std::pair<Depth, std::string_view>, 3> kBackToFront = {{
      {Depth::background, "background"},
      {Depth::behindSubject, "behind"},
      {Depth::front, "front"},
  }};
  std::vector<GraphicLayer> layers;
  for (const auto& [depth, id] : kBackToFront)
    if (seen[static_cast<std::size_t>(depth)]) layers.push_back(GraphicLayer{std::string(id), depth, std::nullopt});
  if (glass) layers.push_back(std::move(*glass));
  // A lone glass layer at the front survives this because it carries a material, and a lone
  // background or behind layer survives because of its depth.
  if (layers.size() == 1 && layers[0].depth == Depth::front && !layers[0].glass) layers.clear();
  return layers;
}

std::vector<TextRun> text_runs(std::string_view text) {
  std::vector<TextRun> runs;
  const std::optional<Tag> body = find_tag(text, WalkStop::body);
  if (!body) return runs;
  // The start of text not yet taken. It moves past each piece of markup, so a run lies between two
  // of them.
  std::size_t pending = body->end + 1;
  bool inside = false;  // within an element with data-nb-field
  std::size_t nesting = 0;

  const auto take_run = [&](std::size_t lt) {
    if (inside || pending >= lt) return;
    const std::string_view trimmed = trim_whitespace_and_newlines(text.substr(pending, lt - pending));
    if (trimmed.empty()) return;
    const std::string decoded = decode_entities(trimmed);
    std::string collapsed;
    for (std::string_view word : split_at_whitespace(decoded)) {
      if (!collapsed.empty()) collapsed += ' ';
      collapsed += word;
    }
    if (!has_letter_or_digit(collapsed)) return;
    // The trimmed view points into the document, so the pointer difference is its byte offset. The
    // range covers the raw text: "a &amp; b" spans 9 bytes although the decoded run has 5
    // characters.
    const auto start = static_cast<std::size_t>(trimmed.data() - text.data());
    runs.push_back(TextRun{std::move(collapsed), ByteRange{start, start + trimmed.size()}});
  };

  // A "<" that opens nothing is part of the text around it, so no run ends there.
  for (std::size_t i = pending; std::optional<Markup> markup = next_markup(text, i);) {
    // The run before the markup is taken first, while the field state still describes that text.
    // Text after the last markup is never taken.
    take_run(markup->at);
    if (!markup->tag) {
      if (starts_with_ascii_insensitive(text, markup->at, "</body")) break;
      // Any closing tag inside a field lowers the count, and the field ends when it reaches 0.
      if (text[markup->at + 1] == '/' && inside) inside = --nesting > 0;
      i = pending = markup->resume;
      continue;
    }
    const Tag& tag = *markup->tag;
    i = markup->resume;
    if (opens_nothing(text, tag)) {
      // changes nothing
    } else if (is_skipped_whole(tag.name)) {
      // Steps past the closing tag as well, so a skipped element inside a field leaves the nesting
      // count alone. Without a closing bracket the rest of the text is skipped.
      const std::size_t close = text.find('>', skip_raw_text(text, i, tag.name));
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else if (inside) {
      ++nesting;
    } else if (tag.has("data-nb-field")) {
      inside = true;
      nesting = 1;
    }
    pending = i;
  }
  return runs;
}

}  // namespace corvelin::composition

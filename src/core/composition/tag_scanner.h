#pragma once
// The forward scanner that every reader and rewriter of HTML compositions shares. A composition is never
// turned into a document tree: its start tags are read where they stand, and edits are spliced in at the
// byte offsets reported here. Malformed markup never fails: unclosed tags, quotes, comments and raw-text
// elements run to the end of the text, and a "<" that opens nothing is passed over.
//
// Offsets are bytes into the scanned text and fall on character boundaries; ranges are half-open.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::composition {

struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;

  std::size_t size() const { return end - start; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// One attribute of a start tag.
struct Attribute {
  std::optional<ByteRange> value_span;  // the raw value without its quotes; none without "="
  std::string name;                     // ASCII-lower-cased
  std::string value;                    // entity-decoded; empty without a value

  friend bool operator==(const Attribute&, const Attribute&) = default;
};

// One start tag.
struct Tag {
  std::string name;                   // ASCII-lower-cased
  std::vector<Attribute> attributes;  // in source order, duplicates kept
  std::size_t start = 0;              // the offset of its "<"
  std::size_t end = 0;                // the offset of its closing ">"; the text length when never closed

  // The first attribute of that (lower-case) name, or null.
  const Attribute* attribute(std::string_view lower_name) const;
  bool has(std::string_view lower_name) const { return attribute(lower_name) != nullptr; }

  friend bool operator==(const Tag&, const Tag&) = default;
};

// The start tag whose "<" is at `at`; none when no name follows the "<" ("< div", "<!x", "<>").
std::optional<Tag> parse_tag(std::string_view text, std::size_t at);

// Where scanning resumes after the comment (from "<!--" to the first "-->", so "<!-->" is whole), doctype,
// closing tag or processing instruction whose "<" is at `at`; none when the "<" opens none of these.
std::optional<std::size_t> skip_non_tag(std::string_view text, std::size_t at);

// The offset of the first "</" followed by the (lower-case) element name at or after `from`, in any ASCII
// case; the text length when there is none.
std::size_t skip_raw_text(std::string_view text, std::size_t from, std::string_view lower_name);

// The text with the entities "&lt;", "&gt;", "&amp;", "&quot;", "&apos;", "&nbsp;" and numeric character
// references ("&#65;", "&#x41;", one "+" allowed) replaced. Anything else starting with "&" stays as written:
// unknown names, bodies longer than ten bytes, numbers beyond 32 bits or naming no Unicode scalar value.
std::string decode_entities(std::string_view text);

// A "<" that opens something: a start tag, or a comment, doctype, closing tag or processing instruction.
struct Markup {
  std::size_t at = 0;      // the "<"
  std::size_t resume = 0;  // where scanning goes on: after the non-tag, or just after the start tag's ">"
  std::optional<Tag> tag;  // the start tag; none for the others
};

// The first markup at or after `from`, passing over every "<" that opens nothing; none when the text ends
// first. The content of a raw-text element is the caller's to skip.
std::optional<Markup> next_markup(std::string_view text, std::size_t from);

// Elements that never have children.
bool is_void_element(std::string_view lower_name);
// Whether the character before the tag's closing ">" is "/".
bool is_self_closing(std::string_view text, const Tag& tag);
// Void or self-closing: the tag opens nothing that a closing tag would end.
bool opens_nothing(std::string_view text, const Tag& tag);
// "style" and "script", whose content is never scanned for tags.
bool is_raw_text_element(std::string_view lower_name);

// Where a walk over the start tags stops: at the first tag that meets the condition.
enum class WalkStop {
  never,             // the whole document
  composition_root,  // a tag with data-composition-id
  body,              // a tag named body
  head_or_body,      // a tag named head or body
  html,              // a tag named html
  surface,           // a tag with data-surface
};

// The start tags of the text in order, up to and including the first that meets `stop`. Comments,
// doctypes, closing tags and the content of raw-text elements are passed over.
std::vector<Tag> walk_tags(std::string_view text, WalkStop stop);

// The first start tag that meets `stop`; none when the walk reaches the end.
std::optional<Tag> find_tag(std::string_view text, WalkStop stop);

}  // namespace corvelin::composition

#pragma once
// The small Markdown the agent writes in the chat, read line by line into paragraphs, flat lists and fenced
// code, with bold, inline code and the chat's own references ("[[clip:ID]]", "[[t:01:05|the intro]]")
// inside. It is not a general Markdown reader: whatever lies outside this set (single "*", "_", tables,
// quotes, web links, escapes) stays in the text as written. Reading never fails and stays linear in the
// text, however many openers are left unclosed, because every streamed piece of a reply reads it again.
//
// Ill-formed UTF-8 reads as U+FFFD, one for each maximal bad sequence.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/agent_model/refs.h"

namespace corvelin::app::agent::markdown {

// A run of text in one style; a reference's run carries the reference and the words to show for it.
struct Span {
  std::optional<refs::Link> link;
  std::string text;
  bool bold = false;
  bool code = false;

  friend bool operator==(const Span&, const Span&) = default;
};

// A paragraph, or a heading: a paragraph whose spans are all bold.
struct Paragraph {
  std::vector<Span> spans;
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

struct Item {
  std::string marker;  // "•", or the digits as written and "."
  std::vector<Span> spans;
  friend bool operator==(const Item&, const Item&) = default;
};

// Bullets and numbered items, indented or not, in one flat list.
struct List {
  std::vector<Item> items;
  friend bool operator==(const List&, const List&) = default;
};

// A fenced block's lines joined by line feeds.
struct Code {
  std::string text;
  friend bool operator==(const Code&, const Code&) = default;
};

struct Block {
  std::variant<Paragraph, List, Code> value;
  friend bool operator==(const Block&, const Block&) = default;
};

// The blocks of a reply, in reading order.
std::vector<Block> parse(std::string_view text);

// The spans of one paragraph's or list item's text: bold, inline code and references. (`inline` itself is a
// keyword.)
std::vector<Span> inline_spans(std::string_view text);

// The spans of a text in which only references are read; used for headings and inside bold runs.
std::vector<Span> links_only(std::string_view text);

// The reference the text begins with, as its span, and the text after its closing "]]"; none when the text
// does not begin with a reference that reads.
struct LinkAt {
  Span span;
  std::string_view rest;
};
std::optional<LinkAt> link_at(std::string_view text);

}  // namespace corvelin::app::agent::markdown

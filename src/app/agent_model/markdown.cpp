/*
 * Turns lightly marked-up text into blocks (paragraphs, lists and code) and the text inside them
 * into spans that are plain, bold, code or a reference. parse first makes the text valid UTF-8,
 * then hands it line by line to a Reader, which gathers lines until something ends the block.
 * Paragraphs and list items go through scan, which reads the inline marks in one pass from left to
 * right. The Reader keeps views into the text, so that text must live until finish has returned;
 * the finished spans own their strings.
 */
#include "app/agent_model/markdown.h"

#include <algorithm>
#include <utility>

#include "core/json/utf8.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::agent::markdown {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The first place of a closing marker at or after a position, remembered: a scan that asks again from a
// later position before that place gets the same answer without searching, and once a marker is known to be
// missing from some position on, every later question is answered at once. So text with thousands of
// unclosed openers is searched once, not once per opener.
class NextMarker {
 public:
  explicit NextMarker(std::string_view marker) : marker_(marker) {}

  // The answer is remembered by position alone, so one object must serve a single text. For "**"
  // in "a**b**", asking from 0 finds 1, asking from 1 reuses it, and asking from 2 lies past it
  // and searches again, finding 4.
  std::size_t from(std::string_view text, std::size_t at) {
    const bool known = searched_ && at >= searched_from_ && (found_ == npos || at <= found_);
    if (!known) {
      searched_ = true;
      searched_from_ = at;
      found_ = text.find(marker_, at);
    }
    return found_;
  }

 private:
  std::string_view marker_;
  bool searched_ = false;
  std::size_t searched_from_ = 0;
  std::size_t found_ = npos;
};

std::string_view left_trimmed(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Decoding moves `next` past one whole character; `i` follows only when that was white space,
    // so the cut never falls inside a character.
    std::size_t next = i;
    if (!is_white_space(utf8::decode_next(text, next))) break;
    i = next;
  }
  return text.substr(i);
}

bool is_time_link(const refs::Link& link) {
  return std::holds_alternative<refs::Link::Time>(link.value) || std::holds_alternative<refs::Link::Range>(link.value);
}

// Reads "[[target|label]]" starting exactly at `at`, which may be at most the text's size. Without
// a closing "]]", or with a target that doesn't parse, there is no link and the caller keeps the
// brackets as text.
std::optional<LinkAt> link_here(std::string_view text, std::size_t at, NextMarker& closer) {
  if (text.compare(at, 2, "[[") != 0) return std::nullopt;
  const std::size_t close = closer.from(text, at + 2);
  if (close == npos) return std::nullopt;
  const std::string_view inside = text.substr(at + 2, close - at - 2);
  // A target longer than this cannot read as a reference; looking no further for the "|" keeps a long
  // stretch between brackets from being searched at every opener in front of it.
  constexpr std::size_t kTargetBytes = 800;
  // The one extra byte lets a "|" directly after an 800-byte target still be found. When none is
  // found, the whole inside is the target.
  const std::size_t bar = inside.substr(0, kTargetBytes + 1).find('|');
  const std::string_view target = inside.substr(0, bar);
  auto link = refs::Link::parse(target);
  if (!link) return std::nullopt;
  std::string shown;
  if (bar != npos) shown = utf8::lossy(trim_whitespace_and_newlines(inside.substr(bar + 1)));
  // A missing or blank label falls back to the target: for a time or a range the part after its
  // first colon, as written, otherwise the link's own plain text.
  if (shown.empty()) {
    const std::size_t colon = target.find(':');
    shown = colon != npos && is_time_link(*link) ? utf8::lossy(trim_whitespace_and_newlines(target.substr(colon + 1)))
                                                 : link->plain_text();
  }
  return LinkAt{Span{std::move(link), std::move(shown), false, false}, text.substr(close + 2)};
}

void append_bold(std::vector<Span>& out, std::vector<Span> spans) {
  for (Span& span : spans) {
    span.bold = true;
    out.push_back(std::move(span));
  }
}

// Declared early because scan calls it for the inside of bold text, and it is itself a scan with
// styles off, so the nesting stops after one level.
std::vector<Span> links_in(std::string_view text);

// One scan of well-formed text. With `styles` off only references are read.
std::vector<Span> scan(std::string_view text, bool styles) {
  std::vector<Span> out;
  NextMarker stars("**"), backtick("`"), brackets("]]");
  // Start of the plain text not yet put out; flush emits it before each styled span. In "a **b**
  // c" the stars at 2 close at 5, so "a " and a bold "b" go out, both positions move to 7, and "
  // c" follows at the end.
  std::size_t pending = 0;
  const auto flush = [&](std::size_t end) {
    if (end > pending)
      out.push_back(Span{std::nullopt, std::string(text.substr(pending, end - pending)), false, false});
  };
  for (std::size_t i = 0; i < text.size();) {
    if (styles && text.compare(i, 2, "**") == 0) {
      const std::size_t close = stars.from(text, i + 2);
      // An empty pair such as "****" isn't bold; its stars stay in the plain text.
      if (close != npos && close != i + 2) {
        flush(i);
        append_bold(out, links_in(text.substr(i + 2, close - i - 2)));
        i = pending = close + 2;
        continue;
      }
    }
    if (styles && text[i] == '`') {
      const std::size_t close = backtick.from(text, i + 1);
      if (close != npos && close > i + 1) {
        flush(i);
        // The inside is copied as it stands, so stars and brackets within backticks mean nothing.
        out.push_back(Span{std::nullopt, std::string(text.substr(i + 1, close - i - 1)), false, true});
        i = pending = close + 1;
        continue;
      }
    }
    if (text[i] == '[') {
      if (auto link = link_here(text, i, brackets)) {
        flush(i);
        out.push_back(std::move(link->span));
        // The rest is the tail of this same text, so the difference in size is the position just
        // after "]]".
        i = pending = text.size() - link->rest.size();
        continue;
      }
    }
    utf8::decode_next(text, i);
  }
  flush(text.size());
  return out;
}

std::vector<Span> links_in(std::string_view text) { return scan(text, false); }

// The item's marker and the text after it and its space, for a bullet or a numbered line.
std::optional<std::pair<std::string, std::string_view>> list_marker(std::string_view stripped) {
  for (const std::string_view bullet : {"- ", "* ", "\u2022 "}) {
    if (stripped.starts_with(bullet)) return std::pair{std::string("\u2022"), stripped.substr(bullet.size())};
  }
  std::size_t digits = 0;
  while (digits < stripped.size() && is_ascii_digit(stripped[digits])) ++digits;
  // Both the dot and a space are needed: "12. x" gives "12." and "x", while "1.5" is no item. The
  // number is kept as written.
  if (digits > 0 && stripped.compare(digits, 2, ". ") == 0) {
    return std::pair{std::string(stripped.substr(0, digits + 1)), stripped.substr(digits + 2)};
  }
  return std::nullopt;
}

// The heading's text: after one to six "#" and a space at the very start of the line.
std::optional<std::string_view> heading_text(std::string_view line) {
  std::size_t marks = 0;
  while (marks < line.size() && line[marks] == '#') ++marks;
  if (marks < 1 || marks > 6 || marks >= line.size() || line[marks] != ' ') return std::nullopt;
  std::string_view rest = line.substr(marks + 1);
  // Stars around the text are dropped because the whole heading is made bold anyway: "##
  // **Title**" gives "Title". Nothing but stars gives an empty heading.
  const std::size_t first = rest.find_first_not_of('*');
  if (first == npos) return std::string_view();
  rest = rest.substr(first);
  return rest.substr(0, rest.find_last_not_of('*') + 1);
}

// Sorts lines into blocks in the order of the text. At most one of the paragraph, the list and the
// code block is open at a time, since starting one closes the others; `code_` holds a value
// exactly while a fence is open.
class Reader {
 public:
  void line(std::string_view line) {
    const std::string_view stripped = left_trimmed(line);
    // The fence may be indented, and anything after the backticks is dropped. It is tested first
    // because within code it is the one line with a meaning.
    if (stripped.size() >= 3 && stripped.starts_with("```")) {
      close_paragraph();
      close_list();
      if (code_) {
        close_code();
      } else {
        code_.emplace();
      }
      return;
    }
    // Code lines are kept untrimmed, and this comes before the blank-line test so that empty lines
    // stay in the code.
    if (code_) {
      code_->push_back(line);
      return;
    }
    const std::string_view trimmed = trim_whitespace_and_newlines(line);
    if (trimmed.empty()) {
      close_paragraph();
      close_list();
      return;
    }
    if (const auto heading = heading_text(line)) {
      close_paragraph();
      close_list();
      Paragraph paragraph;
      append_bold(paragraph.spans, links_in(*heading));
      blocks_.push_back({std::move(paragraph)});
      return;
    }
    // The list isn't closed here, so items on following lines gather in one list. Indentation was
    // trimmed off, so an indented marker starts an item at the same level.
    if (auto marker = list_marker(stripped)) {
      close_paragraph();
      list_.push_back({std::move(marker->first), scan(marker->second, true)});
      return;
    }
    if (!list_.empty()) {
      // A line indented with a space carries on the last item, joined by one space; any other text
      // ends the list and starts a paragraph. Each line is scanned alone, so bold can't run from
      // one to the next.
      if (line.starts_with(' ')) {
        std::vector<Span>& spans = list_.back().spans;
        spans.push_back(Span{std::nullopt, " ", false, false});
        for (Span& span : scan(trimmed, true)) spans.push_back(std::move(span));
        return;
      }
      close_list();
    }
    paragraph_.push_back(trimmed);
  }

  std::vector<Block> finish() {
    close_paragraph();
    close_list();
    // A fence that was never closed still gives its code block.
    if (code_) close_code();
    return std::move(blocks_);
  }

 private:
  void close_paragraph() {
    if (paragraph_.empty()) return;
    std::string joined;
    // The lines are joined before scanning, so a style or reference may cross a line break: "**a"
    // followed by "b**" becomes a bold "a b".
    for (const std::string_view part : paragraph_) {
      if (!joined.empty()) joined += ' ';
      joined += part;
    }
    paragraph_.clear();
    blocks_.push_back({Paragraph{scan(joined, true)}});
  }
  void close_list() {
    if (list_.empty()) return;
    blocks_.push_back({List{std::move(list_)}});
    list_.clear();
  }
  void close_code() {
    std::string text;
    for (std::size_t i = 0; i < code_->size(); ++i) {
      // The test is on the index, not on empty text, so a blank first line keeps its line break.
      if (i > 0) text += '\n';
      text += (*code_)[i];
    }
    code_.reset();
    blocks_.push_back({Code{std::move(text)}});
  }

  std::vector<Block> blocks_;
  std::vector<std::string_view> paragraph_;
  std::vector<Item> list_;
  std::optional<std::vector<std::string_view>> code_;
};

}  // namespace

std::vector<Block> parse(std::string_view text) {
  const std::string valid = utf8::lossy(text);
  const std::string_view all = valid;
  Reader reader;
  for (std::size_t from = 0; from < all.size();) {
    const std::size_t feed = all.find('\n', from);
    reader.line(all.substr(from, feed == npos ? npos : feed - from));
    // A newline at the very end starts no further line, and empty text gives no blocks.
    if (feed == npos) break;
    from = feed + 1;
  }
  return reader.finish();
}

// The cleaned copy lives until scan returns, which is long enough because spans hold their own
// strings.
std::vector<Span> inline_spans(std::string_view text) { return scan(utf8::lossy(text), true); }

std::vector<Span> links_only(std::string_view text) { return links_in(utf8::lossy(text)); }

// Looks only at the very start of the text. The returned rest is a view into the caller's text,
// which must outlive it.
std::optional<LinkAt> link_at(std::string_view text) {
  NextMarker closer("]]");
  return link_here(text, 0, closer);
}

}  // namespace corvelin::app::agent::markdown

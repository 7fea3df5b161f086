/*
 * Finds a quote by folding both the quote and the page's pieces to a comparable form, searching
 * the folded text, then mapping the place found back to a piece and a UTF-16 offset. find_quote
 * runs the whole search strictly and repeats it loosely only if that finds nothing. Both walks
 * over the pieces and the folding of the quote go through fold, and must: an index into the folded
 * text means something only if the second walk produces the same characters as the first.
 */
#include "core/page_capture/quote_search.h"

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::page_capture {

namespace {

bool is_invisible(char32_t c) {
  return c == 0x00AD || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF;
}

// The plain form of typographic punctuation; empty for any other character.
std::u32string_view plain_form(char32_t c) {
  switch (c) {
    case 0x00AB:
    case 0x00BB:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033: return U"\"";
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x02BC: return U"'";
    // One character becomes three here, so a folded text can be longer than its source and folded
    // indices can't serve as page offsets.
    case 0x2026: return U"...";
    default:
      if ((c >= 0x2010 && c <= 0x2015) || c == 0x2212) return U"-";
      return {};
  }
}

std::size_t utf16_units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

// The page character a folded character came from, with its offset and length in UTF-16 units.
struct Origin {
  std::size_t node = 0;
  std::size_t offset = 0;
  std::size_t units = 0;
};

// Folds the pieces as one text, calling `each(origin)` for every folded character in order.
template <class F>
void walk_folded(std::span<const std::string> pieces, bool loose, F&& each) {
  std::u32string one;
  for (std::size_t node = 0; node < pieces.size(); ++node) {
    const std::string_view piece = pieces[node];
    std::size_t offset = 0;
    for (std::size_t i = 0; i < piece.size();) {
      const char32_t c = utf8::decode_next(piece, i);
      one.clear();
      fold(c, loose, one);
      const std::size_t units = utf16_units(c);
      // Every character folded from one source character gets the same origin: the three dots of
      // an ellipsis at offset 6 all report offset 6 and one unit.
      for (std::size_t k = 0; k < one.size(); ++k) each(one[k], Origin{node, offset, units});
      // Advances for dropped characters too, since offsets count the page's own text and not the
      // folded one.
      offset += units;
    }
  }
}

std::optional<QuoteMatch> find_in_pass(std::span<const std::string> pieces, std::string_view quote, bool loose) {
  const std::u32string pattern = folded(quote, loose);
  // A quote of punctuation such as "?!" folds to nothing in the loose pass and must count as not
  // found.
  if (pattern.empty()) return std::nullopt;
  std::u32string text;
  std::size_t bytes = 0;
  for (const std::string& piece : pieces) bytes += piece.size();
  text.reserve(bytes);  // folding rarely lengthens a text
  walk_folded(pieces, loose, [&](char32_t c, const Origin&) { text += c; });
  if (pattern.size() > text.size()) return std::nullopt;
  const std::vector<std::size_t> found = places(text, pattern);
  if (found.empty()) return std::nullopt;

  // A second walk finds where the first place begins and ends, so no origin is kept per character.
  const std::size_t first = found.front(), last = first + pattern.size() - 1;
  QuoteMatch match;
  std::size_t index = 0;
  walk_folded(pieces, loose, [&](char32_t, const Origin& origin) {
    if (index == first) {
      match.start_node = origin.node;
      match.start_offset = origin.offset;
    }
    // Not an else branch: a pattern of one character begins and ends at the same index.
    if (index == last) {
      match.end_node = origin.node;
      // Adding the units puts the end past a whole surrogate pair: in "ab\U0001F600c" a match
      // ending on the emoji gives 2 + 2 = 4.
      match.end_offset = origin.offset + origin.units;
    }
    ++index;
  });
  match.count = found.size();
  match.loose = loose;
  return match;
}

}  // namespace

void fold(char32_t c, bool loose, std::u32string& out) {
  // ASCII first, without asking ICU: most of a page is ASCII.
  if (c < 0x80) {
    if ((c >= 0x09 && c <= 0x0D) || c == ' ') return;
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (loose && !letter_or_digit) return;
    out += static_cast<char32_t>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    return;
  }
  if (is_white_space(c) || is_invisible(c)) return;
  // Comes before the loose test because plain forms are all punctuation, which a loose fold drops.
  if (const std::u32string_view plain = plain_form(c); !plain.empty()) {
    if (!loose) out += plain;
    return;
  }
  if (loose && !is_alphabetic(c) && !is_number(c)) return;
  append_lowercase(out, c);
}

std::u32string folded(std::string_view text, bool loose) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) fold(utf8::decode_next(text, i), loose, out);
  return out;
}

std::vector<std::size_t> places(std::u32string_view text, std::u32string_view pattern) {
  std::vector<std::size_t> found;
  if (pattern.empty() || pattern.size() > text.size()) return found;
  // Knuth-Morris-Pratt: failure[i] is the length of the longest proper border of pattern[0..i].
  std::vector<std::size_t> failure(pattern.size(), 0);
  // For "abcab" the table becomes 0, 0, 0, 1, 2.
  for (std::size_t i = 1, k = 0; i < pattern.size(); ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = failure[k - 1];
    if (pattern[i] == pattern[k]) ++k;
    failure[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != pattern[k]) k = failure[k - 1];
    if (text[i] == pattern[k]) ++k;
    if (k == pattern.size()) {
      found.push_back(i + 1 - k);
      // Falling back to the border finds overlapping places and keeps pattern[k] in range for the
      // next character. With "abcab" in "abcabcab", the match at 0 leaves k at 2, and the next one
      // is found at 3.
      k = failure[k - 1];
    }
  }
  return found;
}

std::optional<QuoteMatch> find_quote(std::span<const std::string> pieces, std::string_view quote) {
  if (std::optional<QuoteMatch> strict = find_in_pass(pieces, quote, false)) return strict;
  return find_in_pass(pieces, quote, true);
}

}  // namespace corvelin::page_capture

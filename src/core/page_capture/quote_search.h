#pragma once
// Finding a quoted passage in a page's text: first comparing text almost exactly (case, spacing and typographic
// punctuation aside), then letters and digits only. Offsets are UTF-16 code units, those of the page's text
// nodes.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::page_capture {

// Appends the character as compared: white space and invisible marks dropped, typographic quotes, dashes and
// the ellipsis made plain (loose: dropped), letters lower-cased (loose: anything but letters and digits
// dropped). Lower-casing may give several characters.
void fold(char32_t c, bool loose, std::u32string& out);
// Every character of the text folded.
std::u32string folded(std::string_view text, bool loose);

// Every index at which the text continues with the pattern, overlapping places included, in increasing order;
// none for an empty pattern. Linear in the text's and the pattern's lengths.
std::vector<std::size_t> places(std::u32string_view text, std::u32string_view pattern);

// Where the quote was found among the page's text pieces.
struct QuoteMatch {
  std::size_t start_node = 0;
  std::size_t start_offset = 0;  // UTF-16 units into the piece, of the first matched character
  std::size_t end_node = 0;
  std::size_t end_offset = 0;  // just past the last matched character
  std::size_t count = 0;       // places the quote matches
  bool loose = false;          // found only by letters and digits

  friend bool operator==(const QuoteMatch&, const QuoteMatch&) = default;
};

// The first place of the quote in the pieces joined with nothing between them, strict pass first.
std::optional<QuoteMatch> find_quote(std::span<const std::string> pieces, std::string_view quote);

}  // namespace corvelin::page_capture

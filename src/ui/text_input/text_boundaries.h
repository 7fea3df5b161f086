#pragma once
// Where a caret may stand and where words lie in one paragraph of UTF-8 text, by Unicode's default
// rules. A paragraph holds no line break, and no grapheme runs across one, so an editor asks about the
// paragraph around an offset rather than its whole text.

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvelin::ui {

// The grapheme boundaries of a valid UTF-8 paragraph as byte offsets, 0 and its size included.
std::vector<std::size_t> grapheme_boundaries(std::string_view paragraph);

struct WordSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const WordSpan&) const = default;
};

// The words of a valid UTF-8 paragraph (runs of letters, digits or ideographs; no spaces or
// punctuation), in order, as byte offsets.
std::vector<WordSpan> word_spans(std::string_view paragraph);

}  // namespace corvelin::ui

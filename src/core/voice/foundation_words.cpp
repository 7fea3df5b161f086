#include "core/voice/foundation_words.h"

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::voice {

namespace {

bool is_colon(char32_t c) { return c == U':' || c == 0xFE55 || c == 0xFF1A; }

// Numbers that are written small, as fractions, or inside circles, brackets and the like: nobody reads
// them out as the number they stand for.
bool is_decorated_number(char32_t c) {
  struct Span {
    char32_t first, last;
  };
  static constexpr Span kSpans[] = {
      {0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x00BC, 0x00BE}, {0x09F4, 0x09F9},   {0x2070, 0x2079},
      {0x2080, 0x2089}, {0x2150, 0x215F}, {0x2189, 0x2189}, {0x2460, 0x249B},   {0x24EA, 0x24FF},
      {0x2776, 0x2793}, {0x2CFD, 0x2CFD}, {0x3192, 0x3195}, {0x3220, 0x3229},   {0x3248, 0x324F},
      {0x3251, 0x325F}, {0x3280, 0x3289}, {0x32B1, 0x32BF}, {0x1F100, 0x1F10C},
  };
  for (const Span& s : kSpans)
    if (c >= s.first && c <= s.last) return true;
  return false;
}

// Whether the bytes hold a letter or a number that is spoken as one.
bool holds_word_character(std::string_view piece) {
  for (std::size_t i = 0; i < piece.size();) {
    const char32_t c = utf8::decode_next(piece, i);
    if (is_alphabetic(c) || (is_number(c) && !is_decorated_number(c))) return true;
  }
  return false;
}

void keep_piece(std::string_view text, std::size_t start, std::size_t end, std::vector<WordPiece>& out) {
  if (end <= start) return;
  const std::string_view piece = text.substr(start, end - start);
  if (holds_word_character(piece)) out.push_back(WordPiece{start, end, std::string(piece)});
}

}  // namespace

std::vector<WordPiece> foundation_words(std::string_view text) {
  std::vector<WordPiece> out;
  const std::vector<std::size_t> bounds = word_boundaries(text);
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
    const std::size_t start = bounds[k], end = bounds[k + 1];
    std::size_t piece_start = start;
    for (std::size_t i = start; i < end;) {
      const std::size_t at = i;
      const char32_t c = utf8::decode_next(text, i);
      if (!is_colon(c)) continue;
      keep_piece(text, piece_start, at, out);
      piece_start = i;
    }
    keep_piece(text, piece_start, end, out);
  }
  return out;
}

}  // namespace corvelin::voice

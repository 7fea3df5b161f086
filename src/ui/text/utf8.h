#pragma once
// UTF-8 as the text system takes it: text from anywhere is made valid before layout, and offsets are
// carried between the UTF-8 bytes views index by and the UTF-16 units Qt lays out.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::ui {

bool is_valid_utf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD, one for each maximal part of a sequence
// that could have begun a character (so "\xE2\x82" is one replacement and "\xFF\xFF" two). When
// `offsets` is given it receives, for each byte offset 0..size of the input, where that offset lands in
// the result.
std::string valid_utf8(std::string_view text, std::vector<std::size_t>* offsets = nullptr);

// Offsets of one valid UTF-8 text in UTF-16 units and back. It keeps one position, moving on from it a
// character at a time (a character from U+10000 up counts two UTF-16 units, any other one), and starts
// again from the beginning of the text only when asked for an offset behind it: asking in increasing
// order, as a line's glyphs do, walks the text once.
class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view text) : text_(text) {}

  // The UTF-8 offset where the character at `utf16` starts; the text's end when past it. An offset
  // inside a surrogate pair gives the character after it.
  std::size_t utf8_at(std::size_t utf16);
  // The UTF-16 offset of the character that holds UTF-8 offset `utf8` (the next one inside a
  // character); the text's length when past the end.
  std::size_t utf16_at(std::size_t utf8);

 private:
  void restart_if(bool behind);
  void step();

  std::string_view text_;
  std::size_t utf16_ = 0;
  std::size_t utf8_ = 0;
};

}  // namespace corvelin::ui

#pragma once
// The word splitter that the application's voice follow and the teleprompter helper share, so that the n-th
// word of a script is the same word in both programs.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::voice {

// One word of a text: its byte range in the whole text that was split, and the bytes of that range.
struct WordPiece {
  std::size_t start = 0;
  std::size_t end = 0;
  std::string text;

  friend bool operator==(const WordPiece&, const WordPiece&) = default;
};

// The words of the text in order. The text is cut at the word boundaries of Unicode text segmentation and
// every segment without a letter or number is dropped; the rest are cut again at colons (":" and its small
// and full-width forms), which belong to no word, so "10:30" is two words. A piece whose only numbers are
// superscripts, subscripts, fractions or circled and other decorated numbers is no word: "½" alone is not
// spoken as a number. Never fails; ill-formed UTF-8 counts as U+FFFD, which is neither letter nor number.
std::vector<WordPiece> foundation_words(std::string_view text);

}  // namespace corvelin::voice

#pragma once
// A phonetic key of a word, so that a word the recogniser heard slightly wrong ("nite" for "knight") still
// lands on the script word. A variant of Metaphone, with its own rules for the word's beginning.

#include <string>
#include <string_view>

namespace corvelin::voice {

// The key of the word's normalised form: upper-case code letters, "0" standing for "th"; empty when the
// word has no letters ("123"). "Knight" gives "NFT", "Thomas" "0MS", "two" "T".
std::string encode(std::string_view word);

// Whether the letters begin with the characters of the prefix (compared as characters, not bytes).
bool starts_with(std::string_view prefix, std::u32string_view letters);

}  // namespace corvelin::voice

#pragma once
// The matching form of a word for the script aligner, and how close two such forms are. Also used by
// the engine's fluency check, so that script words and heard words are compared the same way.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvelin::script_aligner {

// Lower-cased, combining marks dropped, common Latin accents folded, only letters and digits kept,
// and a few digit strings spelled out: "Café," and "cafe" share "cafe", "1,000" gives "thousand".
std::string key(std::string_view word);

// The word for a key that is exactly one of the spelled-out digit strings ("0" to "20", the tens,
// "100", "1000"), or none.
std::optional<std::string_view> number(std::string_view key);

// Levenshtein distance over characters. Gives up once a whole row exceeds the limit and gives that
// row's smallest value, which then exceeds the limit too.
std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit);

// 3 for equal keys, 1 for near keys (both of 4 characters or more, within 1 edit, or 2 edits when the
// longer has 7 characters or more), -1 otherwise.
int score(std::string_view a, std::string_view b);

// The same on decoded characters, for loops that decode each key once.
std::u32string key_chars(std::string_view word);
std::size_t edit_distance(std::u32string_view a, std::u32string_view b, std::size_t limit);
int score(std::u32string_view a, std::u32string_view b);

}  // namespace corvelin::script_aligner

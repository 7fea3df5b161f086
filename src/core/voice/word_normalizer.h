#pragma once
// The comparable forms of a word. A word of the script and a word heard from the microphone match when
// their forms agree, so both sides go through these same functions.

#include <string>
#include <string_view>
#include <vector>

namespace corvelin::voice {

// An ordered list of normalised words: one way a written word can be spoken.
using WordSequence = std::vector<std::string>;

// The one canonical form of a word: compatibility-composed (NFKC), fully lower-cased, with curly and
// modifier apostrophes read as "'" and the dashes and minus signs read as "-". Only letters and numbers
// (whole user-perceived characters) are kept, and a "-" or "'" only between two of them: "Don’t" gives
// "don't", "—well—" gives "well", "£5" gives "5". May be empty.
std::string normalize(std::string_view word);

// Whether the text's first character is a letter or a number; false for the empty text.
bool is_letter_or_number(std::string_view text);

// The distinct spellings of a word, its normalised form first, then that form without hyphens and without
// apostrophes: "well-known", "wellknown". Empty when the normalised form is.
std::vector<std::string> variants(std::string_view word);

// Appends the text unless it is empty or already in the list.
void append_unique(std::string text, std::vector<std::string>& list);

// The ways the word can be spoken: each variant as a one-word sequence, then the two words of a
// contraction ("won't" adds "will" "not"). Empty when the word normalises to nothing.
std::vector<WordSequence> sequences(std::string_view word);

// Whether the word is a spoken filler ("um", "like", "basically"...).
bool is_filler(std::string_view word);
// Whether the two words are "you" "know".
bool is_you_know(std::string_view word, std::string_view next);

// The normalised form of every word the splitter finds in the text, empty forms dropped.
std::vector<std::string> spoken_words(std::string_view text);

}  // namespace corvelin::voice

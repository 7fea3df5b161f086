#pragma once
// The ways a written number is spoken: "1999" as "one thousand nine hundred ninety nine", "nineteen ninety
// nine" or digit by digit; times of day, ordinals, amounts of money, percentages and decimals.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/voice/word_normalizer.h"

namespace corvelin::voice {

// The word sequences that speak the token, most natural first, without repeats; empty when the token is no
// number, time, ordinal, amount or percentage. `before` and `after` are the characters next to the token
// in its text, when there are any: a "$" before makes it money, a "%" after a percentage.
std::vector<WordSequence> expansions(std::string_view token, std::optional<char32_t> before = std::nullopt,
                                     std::optional<char32_t> after = std::nullopt);

// English words for the number without "and": "minus seven", "forty-two", "one million two hundred
// thirty-four thousand five hundred sixty-seven". From 10^18 on in magnitude, the digits grouped by commas.
std::string spell_out(std::int64_t n);
// The normalised words of spell_out(n): 42 gives "forty", "two".
WordSequence integer_words(std::int64_t n);

// "zero" to "nine" for the ASCII digits; none for any other character.
std::optional<std::string_view> digit_word(char32_t c);

// The list without empty sequences and without repeats, the first of each kept.
std::vector<WordSequence> unique(std::vector<WordSequence> list);

// An optional "+" or "-" followed by ASCII digits only, within the signed 64-bit range.
std::optional<std::int64_t> parse_integer(std::string_view text);

}  // namespace corvelin::voice

/*
 * Lists the word sequences with which a written number may be spoken. expansions trims the token,
 * notes and strips the dollar and percent signs, and then tries a time of day, an ordinal, a
 * decimal and a plain whole number in that order; the first form that fits decides the result. The
 * forms get their whole-number words from integer_words, which spells the number out and passes
 * the text through spoken_words, so that hyphens do not reach the result. An empty list means the
 * token was not understood.
 */
#include "core/voice/number_expander.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::voice {

namespace {

constexpr std::array<std::string_view, 20> kSmall = {
    "zero", "one",    "two",    "three",    "four",     "five",    "six",     "seven",     "eight",    "nine",
    "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

// Indexed by the tens digit. The first two entries are never read, because numbers below 20 come
// from kSmall.
constexpr std::array<std::string_view, 10> kTens = {"",      "",      "twenty",  "thirty", "forty",
                                                    "fifty", "sixty", "seventy", "eighty", "ninety"};

struct Scale {
  std::uint64_t value;
  std::string_view word;
};

// Must stay in falling order: append_spelled takes the first scale that fits, so with hundred
// first 1,000 would read as ten hundred.
constexpr std::array<Scale, 6> kScales = {{{1'000'000'000'000'000, "quadrillion"},
                                           {1'000'000'000'000, "trillion"},
                                           {1'000'000'000, "billion"},
                                           {1'000'000, "million"},
                                           {1000, "thousand"},
                                           {100, "hundred"}}};

// From here on the count before quadrillion would reach one thousand, and there is no larger scale
// word, so digits are written instead.
constexpr std::uint64_t kSpelledLimit = 1'000'000'000'000'000'000;

// The digits with a comma before every group of three from the right: "1,000,000".
void append_grouped_digits(std::uint64_t n, std::string& out) {
  const std::string digits = std::to_string(n);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // digits.size() - i digits are still to come: for 1000000 that is 6 at i = 1 and 3 at i = 4.
    // The i > 0 test keeps 100000 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
}

void append_spelled(std::uint64_t n, std::string& out) {
  if (n < 20) {
    out += kSmall[n];
    return;
  }
  if (n < 100) {
    out += kTens[n / 10];
    if (n % 10 != 0) {
      out += '-';
      out += kSmall[n % 10];
    }
    return;
  }
  if (n >= kSpelledLimit) {
    append_grouped_digits(n, out);
    return;
  }
  // n is at least 100 here, so a scale always fits. 1,234 takes thousand, spells the quotient 1
  // before it and recurses on the remainder 234; both are smaller than n, so the recursion ends.
  for (const Scale& s : kScales) {
    if (n < s.value) continue;
    append_spelled(n / s.value, out);
    out += ' ';
    out += s.word;
    if (n % s.value != 0) {
      out += ' ';
      append_spelled(n % s.value, out);
    }
    return;
  }
}

// True for empty text, and for numeric characters other than ASCII digits such as ½, so callers
// still need parse_integer or a check of their own.
bool all_numeric(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!is_number(utf8::decode_next(text, i))) return false;
  return true;
}

std::string without(std::string_view text, std::string_view removed) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (removed.find(c) == std::string_view::npos) out += c;
  return out;
}

// The text before and after its one `separator`; none when it holds none or several.
std::optional<std::pair<std::string_view, std::string_view>> split_once(std::string_view text, char separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos || text.find(separator, at + 1) != std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

WordSequence joined(WordSequence words, std::string_view last) {
  words.emplace_back(last);
  return words;
}

void append_words(WordSequence& out, const WordSequence& more) { out.insert(out.end(), more.begin(), more.end()); }

// "9:05" as "nine oh five": hours below 24, minutes below 60.
std::optional<WordSequence> time_of_day(std::string_view token) {
  const auto parts = split_once(token, ':');
  if (!parts) return std::nullopt;
  const auto hours = parse_integer(parts->first), minutes = parse_integer(parts->second);
  if (!hours || !minutes || *hours >= 24 || *minutes >= 60) return std::nullopt;
  WordSequence words = integer_words(*hours);
  // The "oh" speaks a written zero, so 9:05 has it and 9:5 does not; 9:00 gives "nine oh zero".
  if (*minutes < 10 && parts->second.size() == 2) words.emplace_back("oh");
  append_words(words, integer_words(*minutes));
  return words;
}

// "21st" as "twenty first". The suffix is not checked against the number: "1th" is "first" too.
std::optional<WordSequence> ordinal(std::string_view token) {
  // Must be a named string, as view and suffix point into it.
  const std::string lowered = to_lower(token);
  const std::string_view view = lowered;
  if (view.size() < 2) return std::nullopt;
  const std::string_view suffix = view.substr(view.size() - 2);
  if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") return std::nullopt;
  const auto n = parse_integer(view.substr(0, view.size() - 2));
  if (!n) return std::nullopt;
  WordSequence words = integer_words(*n);
  if (words.empty()) return std::nullopt;
  static constexpr std::pair<std::string_view, std::string_view> kIrregular[] = {
      {"one", "first"},  {"two", "second"}, {"three", "third"},     {"four", "fourth"},
      {"five", "fifth"}, {"six", "sixth"},  {"seven", "seventh"},   {"eight", "eighth"},
      {"nine", "ninth"}, {"ten", "tenth"},  {"eleven", "eleventh"}, {"twelve", "twelfth"}};
  // Only the last word changes: 21 gives "twenty one", then "twenty first". Words ending in y turn
  // to "ieth", as in "twentieth", and others just gain "th", as in "hundredth".
  std::string& last = words.back();
  const auto irregular = std::find_if(std::begin(kIrregular), std::end(kIrregular),
                                      [&](const auto& entry) { return entry.first == last; });
  if (irregular != std::end(kIrregular)) {
    last = std::string(irregular->second);
  } else if (!last.empty() && last.back() == 'y') {
    last.pop_back();
    last += "ieth";
  } else {
    last += "th";
  }
  return words;
}

// "3.14" as "three point one four".
std::optional<WordSequence> decimal(std::string_view token) {
  const auto parts = split_once(token, '.');
  if (!parts) return std::nullopt;
  const auto whole = parse_integer(parts->first);
  if (!whole || parts->second.empty() || !all_numeric(parts->second)) return std::nullopt;
  WordSequence words = integer_words(*whole);
  words.emplace_back("point");
  for (std::size_t i = 0; i < parts->second.size();)
    if (auto digit = digit_word(utf8::decode_next(parts->second, i))) words.emplace_back(*digit);
  return words;
}

WordSequence digit_by_digit(std::string_view digits) {
  WordSequence words;
  for (std::size_t i = 0; i < digits.size();)
    if (auto digit = digit_word(utf8::decode_next(digits, i))) words.emplace_back(*digit);
  return words;
}

}  // namespace

std::optional<std::int64_t> parse_integer(std::string_view text) { return parse_decimal_i64(text, true); }

std::optional<std::string_view> digit_word(char32_t c) {
  if (c < U'0' || c > U'9') return std::nullopt;
  return kSmall[c - U'0'];
}

std::string spell_out(std::int64_t n) {
  std::string out;
  std::uint64_t magnitude = static_cast<std::uint64_t>(n);
  if (n < 0) {
    out += "minus ";
    magnitude = 0 - magnitude;  // wraps to the magnitude, INT64_MIN included
  }
  append_spelled(magnitude, out);
  return out;
}

WordSequence integer_words(std::int64_t n) { return spoken_words(spell_out(n)); }

std::vector<WordSequence> unique(std::vector<WordSequence> list) {
  std::vector<WordSequence> out;
  out.reserve(list.size());
  for (WordSequence& s : list)
    if (!s.empty() && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
  return out;
}

std::vector<WordSequence> expansions(std::string_view token, std::optional<char32_t> before,
                                     std::optional<char32_t> after) {
  const std::string_view trimmed = trim_whitespace_and_newlines(token);
  if (trimmed.empty()) return {};
  // Noted before the signs are stripped below. front and back are valid because an empty token has
  // already returned.
  const bool money = (before && *before == U'$') || trimmed.front() == '$';
  const bool percent = (after && *after == U'%') || trimmed.back() == '%';
  const std::string cleaned = without(trimmed, "$%");

  if (auto words = time_of_day(cleaned)) return {std::move(*words)};
  if (auto words = ordinal(cleaned)) return unique({std::move(*words)});
  const std::string plain = without(cleaned, ",");
  // A decimal returns before the unit words are added, so "$3.50" reads "three point five zero".
  if (auto words = decimal(plain)) return unique({std::move(*words)});
  // A sign is not numeric, so "-5" yields nothing here, although parse_integer would accept it.
  if (!all_numeric(plain)) return {};
  // Still fails for digits outside ASCII and for values beyond 64 bits.
  const auto n = parse_integer(plain);
  if (!n) return {};
  const WordSequence words = integer_words(*n);
  if (money) return unique({joined(words, "dollars"), joined(words, "bucks")});
  if (percent) return unique({joined(words, "percent")});

  std::vector<WordSequence> readings{words};
  // Only ASCII digits parse, so four characters are four bytes.
  if (*n >= 1000 && *n <= 2999 && plain.size() == 4) {
    // Split into two pairs: 1999 gives nineteen and ninety nine, 2005 twenty and five, and 1900
    // has a zero remainder, so "hundred" is added. Both halves are two ASCII digits, so the parses
    // cannot fail.
    WordSequence year = integer_words(*parse_integer(plain.substr(0, 2)));
    const std::int64_t rest = *parse_integer(plain.substr(2));
    if (rest != 0)
      append_words(year, integer_words(rest));
    else
      year.emplace_back("hundred");
    readings.push_back(std::move(year));
  }
  readings.push_back(digit_by_digit(plain));
  return unique(std::move(readings));
}

}  // namespace corvelin::voice

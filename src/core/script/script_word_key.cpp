/*
 * Reduces a word to a comparison key and rates how alike two keys are. key_chars lower-cases,
 * drops combining marks, folds accented Latin letters, keeps only letters and digits and spells
 * out the numbers it has a word for, so "10" and "ten" get the same key. score then gives 3 for
 * equal keys, 1 for near ones and -1 for the rest, using an edit distance that stops once its
 * limit is passed. The UTF-8 overloads decode and call the char32_t ones, so an edit is a
 * character, not a byte.
 */
#include "core/script/script_word_key.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/script/script_characters.h"
#include "core/text/unicode_text.h"

namespace corvelin::script_aligner {

namespace {

constexpr int kEqual = 3;
constexpr int kNear = 1;
constexpr int kOther = -1;
// Below this length keys match only when equal, since a single edit already turns "cat" into
// "car".
constexpr std::size_t kShortestNearKey = 4;
constexpr std::size_t kLongKey = 7;  // from this length on, two edits are allowed

// Drops accents written as separate marks, so "e" followed by U+0301 ends as the same "e" that
// folded gives for U+00E9.
bool is_dropped_mark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

constexpr char32_t kFoldFirst = 0xE0;
constexpr char32_t kFoldLast = 0x17E;

// Plain letters for the accented lower-case Latin letters from U+00E0 to U+017E; 0 keeps the letter.
constexpr std::array<char, kFoldLast - kFoldFirst + 1> make_fold_table() {
  // Starts at zero, which means no plain letter, so letters not set below, such as U+00F8, stay as
  // they are.
  std::array<char, kFoldLast - kFoldFirst + 1> t{};
  const auto set = [&t](char32_t c, char letter) { t[c - kFoldFirst] = letter; };
  const auto range = [&set](char32_t lo, char32_t hi, char letter) {
    for (char32_t c = lo; c <= hi; ++c) set(c, letter);
  };
  // clang-format off
  range(0xE0, 0xE5, 'a'); set(0x101, 'a'); set(0x103, 'a'); set(0x105, 'a');
  set(0xE7, 'c'); set(0x107, 'c'); set(0x109, 'c'); set(0x10B, 'c'); set(0x10D, 'c');
  set(0x10F, 'd');
  range(0xE8, 0xEB, 'e'); set(0x113, 'e'); set(0x115, 'e'); set(0x117, 'e'); set(0x119, 'e'); set(0x11B, 'e');
  set(0x11D, 'g'); set(0x11F, 'g'); set(0x121, 'g'); set(0x123, 'g');
  set(0x125, 'h');
  range(0xEC, 0xEF, 'i'); set(0x129, 'i'); set(0x12B, 'i'); set(0x12D, 'i'); set(0x12F, 'i');
  set(0x135, 'j');
  set(0x137, 'k');
  set(0x13A, 'l'); set(0x13C, 'l'); set(0x13E, 'l');
  set(0xF1, 'n'); set(0x144, 'n'); set(0x146, 'n'); set(0x148, 'n');
  range(0xF2, 0xF6, 'o'); set(0x14D, 'o'); set(0x14F, 'o'); set(0x151, 'o');
  set(0x155, 'r'); set(0x157, 'r'); set(0x159, 'r');
  set(0x15B, 's'); set(0x15D, 's'); set(0x15F, 's'); set(0x161, 's');
  set(0x163, 't'); set(0x165, 't');
  range(0xF9, 0xFC, 'u'); set(0x169, 'u'); set(0x16B, 'u'); set(0x16D, 'u'); set(0x16F, 'u'); set(0x171, 'u');
  set(0x173, 'u');
  set(0x175, 'w');
  set(0xFD, 'y'); set(0xFF, 'y'); set(0x177, 'y');
  set(0x17A, 'z'); set(0x17C, 'z'); set(0x17E, 'z');
  // clang-format on
  return t;
}

constexpr auto kFold = make_fold_table();

char32_t folded(char32_t c) {
  if (c < kFoldFirst || c > kFoldLast) return c;
  const char plain = kFold[c - kFoldFirst];
  return plain ? static_cast<char32_t>(plain) : c;
}

// Only the numbers listed are spelled out: "21" has no entry and stays as digits. The longest
// entry has four digits, which is the length limit key_chars tests before it looks here; a longer
// entry needs that limit raised.
constexpr std::pair<std::string_view, std::string_view> kNumbers[] = {
    {"0", "zero"},     {"1", "one"},      {"2", "two"},        {"3", "three"},     {"4", "four"},
    {"5", "five"},     {"6", "six"},      {"7", "seven"},      {"8", "eight"},     {"9", "nine"},
    {"10", "ten"},     {"11", "eleven"},  {"12", "twelve"},    {"13", "thirteen"}, {"14", "fourteen"},
    {"15", "fifteen"}, {"16", "sixteen"}, {"17", "seventeen"}, {"18", "eighteen"}, {"19", "nineteen"},
    {"20", "twenty"},  {"30", "thirty"},  {"40", "forty"},     {"50", "fifty"},    {"60", "sixty"},
    {"70", "seventy"}, {"80", "eighty"},  {"90", "ninety"},    {"100", "hundred"}, {"1000", "thousand"},
};

// Levenshtein rows over b, one row per character of a, in a caller-provided buffer of 2 * (|b| + 1).
std::size_t edit_distance_in(std::u32string_view a, std::u32string_view b, std::size_t limit, std::size_t* buffer) {
  const std::size_t width = b.size() + 1;
  std::size_t* prev = buffer;
  std::size_t* cur = buffer + width;
  for (std::size_t j = 0; j < width; ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    std::size_t smallest = i;
    for (std::size_t j = 1; j < width; ++j) {
      const std::size_t substitute = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      cur[j] = std::min({substitute, prev[j] + 1, cur[j - 1] + 1});
      smallest = std::min(smallest, cur[j]);
    }
    // No later row can have a smaller minimum, so the distance is already known to be over the
    // limit. The result is then a lower bound, not the distance itself.
    if (smallest > limit) return smallest;
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

}  // namespace

std::optional<std::string_view> number(std::string_view key) {
  for (const auto& [digits, word] : kNumbers) {
    if (digits == key) return word;
  }
  return std::nullopt;
}

std::u32string key_chars(std::string_view word) {
  std::u32string lowered;
  lowered.reserve(word.size());
  // Lower-casing comes first because the fold table lists lower-case letters only: U+00C9 would
  // pass through it unchanged.
  for (const char32_t c : script_chars::decode(word)) append_lowercase(lowered, c);
  std::u32string out;
  out.reserve(lowered.size());
  for (const char32_t c : lowered) {
    if (is_dropped_mark(c)) continue;
    const char32_t f = folded(c);
    if (script_chars::is_letter_or_digit(f)) out += f;
  }
  if (out.size() <= 4 && std::all_of(out.begin(), out.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; })) {
    const std::string digits(out.begin(), out.end());
    if (const auto spelled = number(digits)) return std::u32string(spelled->begin(), spelled->end());
  }
  return out;
}

std::string key(std::string_view word) { return script_chars::encode(key_chars(word)); }

// A result within limit is exact; a larger one says only that the words are too far apart.
std::size_t edit_distance(std::u32string_view a, std::u32string_view b, std::size_t limit) {
  if (a.empty()) return b.size();
  constexpr std::size_t kStackWidth = 64;
  // Two rows of at most 64 cells fit the stack buffer. It needs no initial values, since each cell
  // is written before it is read.
  if (b.size() < kStackWidth) {
    std::array<std::size_t, 2 * kStackWidth> buffer;
    return edit_distance_in(a, b, limit, buffer.data());
  }
  std::vector<std::size_t> buffer(2 * (b.size() + 1));
  return edit_distance_in(a, b, limit, buffer.data());
}

std::size_t edit_distance(std::string_view a, std::string_view b, std::size_t limit) {
  return edit_distance(script_chars::decode(a), script_chars::decode(b), limit);
}

int score(std::u32string_view a, std::u32string_view b) {
  if (a == b) return kEqual;
  const std::size_t la = a.size(), lb = b.size();
  if (la < kShortestNearKey || lb < kShortestNearKey) return kOther;
  // "sixty" and "sixth" are allowed one edit and are near. "seventy" has seven characters, so two
  // edits are allowed and "seven" is near it.
  const std::size_t allowed = std::max(la, lb) < kLongKey ? 1 : 2;
  const std::size_t length_gap = la > lb ? la - lb : lb - la;
  // The distance is never below the length gap, so a wide gap settles the matter without filling
  // the table.
  if (length_gap <= allowed && edit_distance(a, b, allowed) <= allowed) return kNear;
  return kOther;
}

int score(std::string_view a, std::string_view b) {
  if (a == b) return kEqual;
  return score(script_chars::decode(a), script_chars::decode(b));
}

}  // namespace corvelin::script_aligner

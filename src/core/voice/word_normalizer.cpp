/*
 * Brings a word to one comparable spelling and builds its other spoken forms from that. normalize
 * does the groundwork: it composes and lower-cases the text, cuts it into graphemes, turns
 * typographic marks into plain ones and filters what is left. variants, is_filler, is_you_know and
 * spoken_words call it on raw text, and sequences reaches it through variants. The tables are
 * compared with its output by plain string equality, so their entries must be spelled the way
 * normalize would return them.
 */
#include "core/voice/word_normalizer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"
#include "core/voice/foundation_words.h"

namespace corvelin::voice {

namespace {

// Curly and modifier apostrophes, and the dashes, minus signs and their small and full-width forms.
constexpr char32_t kApostrophes[] = {0x2018, 0x2019, 0x201B, 0xFF07, 0x02BC};
constexpr char32_t kHyphens[] = {0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x2212, 0xFE58, 0xFE63, 0xFF0D};

// A one-character grapheme that is written as an apostrophe or a hyphen, read as the plain one.
std::string_view plain_mark(std::string_view grapheme) {
  // One decoded character must use up the whole grapheme. A dash carrying a combining mark
  // therefore comes back unchanged, and normalize drops it.
  std::size_t i = 0;
  const char32_t c = utf8::decode_next(grapheme, i);
  if (i != grapheme.size()) return grapheme;
  if (std::find(std::begin(kApostrophes), std::end(kApostrophes), c) != std::end(kApostrophes)) return "'";
  if (std::find(std::begin(kHyphens), std::end(kHyphens), c) != std::end(kHyphens)) return "-";
  return grapheme;
}

// Works byte by byte, which suits the ASCII marks passed here: in UTF-8 their values do not occur
// inside a longer character.
std::string without(std::string_view text, char removed) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != removed) out += c;
  return out;
}

struct Contraction {
  std::string_view word, first, second;
};

constexpr std::array<Contraction, 20> kContractions = {{
    {"don't", "do", "not"},     {"it's", "it", "is"},       {"i'm", "i", "am"},       {"we're", "we", "are"},
    {"you're", "you", "are"},   {"they're", "they", "are"}, {"can't", "can", "not"},  {"cannot", "can", "not"},
    {"won't", "will", "not"},   {"isn't", "is", "not"},     {"aren't", "are", "not"}, {"that's", "that", "is"},
    {"there's", "there", "is"}, {"let's", "let", "us"},     {"i'll", "i", "will"},    {"we'll", "we", "will"},
    {"i've", "i", "have"},      {"we've", "we", "have"},    {"gonna", "going", "to"}, {"wanna", "want", "to"},
}};

constexpr std::array<std::string_view, 12> kFillers = {"um",  "uh",   "ah",   "er",       "hm",        "erm",
                                                       "hmm", "like", "well", "actually", "basically", "literally"};

}  // namespace

bool is_letter_or_number(std::string_view text) {
  if (text.empty()) return false;
  std::size_t i = 0;
  const char32_t c = utf8::decode_next(text, i);
  return is_alphabetic(c) || is_number(c);
}

std::string normalize(std::string_view word) {
  const std::string lowered = to_lower(compatibility_composed(word));
  const std::vector<std::size_t> bounds = grapheme_boundaries(lowered);
  std::vector<std::string_view> graphemes;
  graphemes.reserve(bounds.size());
  // Two neighbouring bounds enclose one grapheme. Marks are made plain before the letter test
  // below, because U+02BC is itself a letter in Unicode and would otherwise be kept at the edge of
  // a word. The views point into `lowered`, which must stay unchanged until `out` is built.
  for (std::size_t k = 0; k + 1 < bounds.size(); ++k)
    graphemes.push_back(plain_mark(std::string_view(lowered).substr(bounds[k], bounds[k + 1] - bounds[k])));

  std::string out;
  out.reserve(lowered.size());
  for (std::size_t k = 0; k < graphemes.size(); ++k) {
    const std::string_view g = graphemes[k];
    // Neighbours are looked up in `graphemes`, not in `out`, so a dropped mark still separates: in
    // "a--b" each hyphen has the other beside it, both go, and "ab" is left.
    if (is_letter_or_number(g)) {
      out += g;
    } else if ((g == "-" || g == "'") && k > 0 && k + 1 < graphemes.size() && is_letter_or_number(graphemes[k - 1]) &&
               is_letter_or_number(graphemes[k + 1])) {
      out += g;
    }
  }
  return out;
}

void append_unique(std::string text, std::vector<std::string>& list) {
  if (text.empty() || std::find(list.begin(), list.end(), text) != list.end()) return;
  list.push_back(std::move(text));
}

std::vector<std::string> variants(std::string_view word) {
  std::string n = normalize(word);
  if (n.empty()) return {};
  // The normalised form must stay first, since `sequences` takes it with front().
  std::vector<std::string> out{n};
  // Both removals start from the normalised form, so "o'neil-smith" gives "o'neilsmith" and "oneil-smith".
  if (n.find('-') != std::string::npos) append_unique(without(n, '-'), out);
  if (n.find('\'') != std::string::npos) append_unique(without(n, '\''), out);
  return out;
}

std::vector<WordSequence> sequences(std::string_view word) {
  const std::vector<std::string> spellings = variants(word);
  std::vector<WordSequence> out;
  if (spellings.empty()) return out;
  for (const std::string& v : spellings) out.push_back(WordSequence{v});
  for (const Contraction& c : kContractions) {
    // Looking up the normalised form alone means "dont" gets no expansion while "don't" does. Each
    // word is in the table once, so the search can stop at the first hit.
    if (c.word != spellings.front()) continue;
    WordSequence expanded{std::string(c.first), std::string(c.second)};
    if (std::find(out.begin(), out.end(), expanded) == out.end()) out.push_back(std::move(expanded));
    break;
  }
  return out;
}

bool is_filler(std::string_view word) {
  const std::string n = normalize(word);
  return std::find(kFillers.begin(), kFillers.end(), n) != kFillers.end();
}

bool is_you_know(std::string_view word, std::string_view next) {
  return normalize(word) == "you" && normalize(next) == "know";
}

std::vector<std::string> spoken_words(std::string_view text) {
  std::vector<std::string> out;
  for (const WordPiece& piece : foundation_words(text)) {
    std::string n = normalize(piece.text);
    // Dropped pieces leave no gap, so an index into the result is not an index into the pieces.
    if (!n.empty()) out.push_back(std::move(n));
  }
  return out;
}

}  // namespace corvelin::voice

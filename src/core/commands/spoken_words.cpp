/*
 * Finds where a phrase is said by comparing tokens rather than whole words. The phrase and the
 * timed words go through the same tokenizer, so differences of case, punctuation or hyphenation
 * cancel out. Tokens of the timed words keep the index of their source word, which turns a match
 * back into times.
 */
#include "core/commands/spoken_words.h"

#include <algorithm>
#include <cstddef>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

constexpr char32_t kRightSingleQuote = U'\u2019';

bool is_word_character(char32_t c) { return c == U'\'' || c == kRightSingleQuote || is_alphabetic(c) || is_number(c); }

// A token of the searched words, with the position of the word it came from.
struct PlacedToken {
  std::string text;
  std::size_t word = 0;
};

}  // namespace

std::vector<std::string> SpokenWords::tokens(std::string_view text) {
  const std::string lower = to_lower(text);
  std::vector<std::string> out;
  std::string piece;
  std::size_t i = 0;
  while (i < lower.size()) {
    // decode_next moves i past the character it reads; nothing else advances the loop.
    const char32_t c = utf8::decode_next(lower, i);
    if (!is_word_character(c)) {
      if (!piece.empty()) out.push_back(std::move(piece));
      // A moved-from string has an unspecified value, so this clear is what guarantees that the
      // next token starts empty.
      piece.clear();
      continue;
    }
    utf8::append(piece, c == kRightSingleQuote ? U'\'' : c);
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

std::optional<TimeRange> SpokenWords::range_in(std::span<const TimedWord> words) const {
  const std::vector<std::string> target = tokens(text);
  // An empty target would match at once, and the index of its last token below would wrap around.
  if (target.empty()) return std::nullopt;

  std::vector<PlacedToken> searched;
  for (std::size_t w = 0; w < words.size(); ++w)
    for (std::string& token : tokens(words[w].text)) searched.push_back(PlacedToken{std::move(token), w});
  if (searched.size() < target.size()) return std::nullopt;

  const std::int64_t wanted = occurrence && *occurrence > 1 ? *occurrence : 1;
  std::int64_t found = 0;
  for (std::size_t start = 0; start + target.size() <= searched.size(); ++start) {
    const bool matches = std::equal(target.begin(), target.end(), searched.begin() + static_cast<std::ptrdiff_t>(start),
                                    [](const std::string& t, const PlacedToken& s) { return t == s.text; });
    // The || counts a start only when it matches. Starts advance by one token, so matches may
    // overlap: "no no" is found twice in "no no no".
    if (!matches || ++found < wanted) continue;
    const TimedWord& first = words[searched[start].word];
    const TimedWord& last = words[searched[start + target.size() - 1].word];
    // The second value is a length, not an end: words running 1 to 2 and 4 to 5 give start 1,
    // length 4.
    return TimeRange{first.start, last.end - first.start};
  }
  return std::nullopt;
}

Result<SpokenWords, DecodeError> JsonCodec<SpokenWords>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  SpokenWords words;
  words.text = TRY(o.req<std::string>("text"));
  words.occurrence = TRY(o.opt<std::int64_t>("occurrence"));
  return words;
}

Json JsonCodec<SpokenWords>::write(const SpokenWords& words) {
  return Json::from(ObjOut().put("text", words.text).put_opt("occurrence", words.occurrence));
}

}  // namespace corvelin

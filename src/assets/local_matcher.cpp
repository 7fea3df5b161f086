/*
 * Turns text into search tokens and uses them to score, rank and page lists of assets. A query
 * passes through from_query once, which splits it into words and emoji. score then cuts an item's
 * name and texts with the same tokens function, so both sides are lowered and folded alike, and
 * lets SearchWords::forms widen each query word. rank calls score for each asset and sorts what
 * matched, while page_bounds works on indexes alone. Nothing here keeps state between calls beyond
 * the matcher's own words and emoji.
 */
#include "assets/local_matcher.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assets/asset_text.h"
#include "assets/text/characters.h"
#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// Full lower-case mapping one code point at a time, without the context rules of whole-text casing.
void lower_each(std::string_view text, std::u32string& out) {
  // decode_next moves i forward itself, so the loop has no step of its own. One code point may
  // append several.
  for (std::size_t i = 0; i < text.size();) append_lowercase(out, utf8::decode_next(text, i));
}

// Expects a lower-case character. "y" and accented vowels count as consonants here.
bool is_vowel(std::string_view character) {
  return character == "a" || character == "e" || character == "i" || character == "o" || character == "u";
}

// A word cut into its characters, for the rules that count and drop characters.
class CharacterText {
 public:
  explicit CharacterText(std::string text) : text_(std::move(text)), characters_(characters(text_)) {}
  // The characters are views of the text.
  CharacterText(const CharacterText&) = delete;
  CharacterText& operator=(const CharacterText&) = delete;

  const std::vector<std::string_view>& characters_of() const { return characters_; }
  std::size_t count() const { return characters_.size(); }
  // The text without its last k characters.
  std::string less(std::size_t k) const {
    // Also keeps the index below from wrapping round when nothing would be left.
    if (k >= characters_.size()) return {};
    // Characters can be several bytes long, so the cut is found from where the last kept one ends.
    // For "cafés" and k = 1 that is "é", at byte 3 and 2 bytes long, so 5 bytes are kept.
    const std::string_view kept_last = characters_[characters_.size() - k - 1];
    return text_.substr(0, static_cast<std::size_t>(kept_last.data() - text_.data()) + kept_last.size());
  }

 private:
  // Must stay declared before characters_: members are initialised in this order, and the views
  // have to point into the stored text.
  std::string text_;
  std::vector<std::string_view> characters_;
};

// Collects forms straight into the caller's result, in the order they are added. The result's word
// must be set beforehand, because add compares against it.
class FormsBuilder {
 public:
  explicit FormsBuilder(SearchWordForms& forms) : forms_(forms) {}

  void add(std::string form) {
    // The word itself is left out because it already matches as a prefix. A form that is already
    // listed keeps its first place.
    if (characters(form).size() < 2 || form == forms_.word) return;
    if (std::find(forms_.forms.begin(), forms_.forms.end(), form) != forms_.forms.end()) return;
    forms_.forms.push_back(std::move(form));
  }

  void add_root(std::string root) {
    const CharacterText r(root);
    add(root);
    const auto& chars = r.characters_of();
    // A doubled final consonant is undone, otherwise a dropped "e" is put back: "runn" adds "runn"
    // and "run", "mak" adds "mak" and "make". Both spellings stay because the rule can't tell
    // which is a word; "add" from "adding" is right as it stands. A doubled vowel, as in "see", is
    // left alone.
    const bool doubled_consonant =
        chars.size() >= 3 && chars[chars.size() - 1] == chars[chars.size() - 2] && !is_vowel(chars.back());
    if (doubled_consonant)
      add(r.less(1));
    else
      add(root + "e");
  }

 private:
  SearchWordForms& forms_;
};

}  // namespace

// The rules aren't exclusive: each looks at the whole lowered word, and their order is the order
// of the forms. "puppies" gets "puppy" from the first rule and "puppie" from the plain "s" rule.
// Lengths count characters, not bytes, and keep short words whole.
SearchWordForms SearchWords::forms(std::string_view word) {
  std::u32string lowered;
  lower_each(word, lowered);
  std::string w;
  for (const char32_t c : lowered) utf8::append(w, c);
  SearchWordForms result;
  result.word = w;
  const CharacterText text(w);
  const std::size_t n = text.count();
  if (n == 0) return result;

  FormsBuilder builder(result);
  // With five characters as the minimum, "ties" doesn't become "ty"; it still gets "tie" from the
  // "s" rule.
  if (n >= 5 && w.ends_with("ies")) builder.add(text.less(3) + "y");
  if (n >= 5 && w.ends_with("es")) {
    // Only a stem ending in a hissing sound takes "es" as its plural: "boxes" gives "box".
    // "dances" leaves "danc", which fails the test, and gets "dance" from the next rule.
    const std::string s = text.less(2);
    if (s.ends_with("s") || s.ends_with("x") || s.ends_with("z") ||
        (s.size() > 1 && (s.ends_with("ch") || s.ends_with("sh"))))
      builder.add(s);
  }
  if (n >= 4 && w.ends_with("s") && !w.ends_with("ss")) builder.add(text.less(1));
  // The minimums leave words like "bring" and "need" uncut, where the ending is part of the word.
  if (n >= 6 && w.ends_with("ing")) builder.add_root(text.less(3));
  if (n >= 5 && w.ends_with("ed")) builder.add_root(text.less(2));
  if (n >= 4 && w.ends_with("e")) {
    builder.add(text.less(1) + "ing");
    builder.add(text.less(1) + "ed");
  }
  return result;
}

// Both calls read the same text without overlap, since tokens drops the emoji. The emoji are
// copied into strings, so the matcher doesn't depend on the query text afterwards.
LocalMatcher LocalMatcher::from_query(std::string_view text) {
  LocalMatcher matcher;
  matcher.words = tokens(text);
  for (const std::string_view e : emoji_in(text)) matcher.emoji.emplace_back(e);
  return matcher;
}

std::vector<std::string> LocalMatcher::tokens(std::string_view text) {
  // One pass: emoji characters dropped, each code point lower-cased, folded and cut, without a text between.
  DiacriticFolder folder;
  // Lives for the whole text, because a token can span many characters.
  SearchTokenCutter cutter;
  const auto fold_and_cut = [&](char32_t c, unicode17::CharacterProperties p) {
    // A dropped accent pushes nothing, so it doesn't cut the word: "e" followed by a combining
    // grave leaves just "e". When folding changes the character, its properties are looked up
    // again, as p describes the unfolded one.
    const std::optional<char32_t> folded = folder.fold(c, p);
    if (!folded) return;
    cutter.push(*folded, (*folded == c ? p : unicode17::properties_of(*folded)).letter_mark_or_number());
  };
  std::u32string lowered;
  for (std::size_t start = 0; start < text.size();) {
    // Emoji are judged by whole character, before any decoding. A keycap is a digit plus two more
    // code points; taken one by one, its digit would become a token.
    const std::size_t end = character_end(text, start);
    const std::string_view character = text.substr(start, end - start);
    start = end;
    if (is_emoji(character)) continue;
    for (std::size_t i = 0; i < character.size();) {
      const char32_t c = utf8::decode_next(character, i);
      const unicode17::CharacterProperties p = unicode17::properties_of(c);
      // Most code points have no lower-case mapping: only those that change go through the case mapper.
      if (!p.changes_when_lowercased()) {
        fold_and_cut(c, p);
        continue;
      }
      // The buffer is reused and append_lowercase only adds to it. "İ" lowers to "i" and a
      // combining dot, and each goes through folding by itself.
      lowered.clear();
      append_lowercase(lowered, c);
      for (const char32_t l : lowered) fold_and_cut(l, unicode17::properties_of(l));
    }
  }
  return std::move(cutter).finish();
}

std::vector<std::string> LocalMatcher::tokens_of(const std::vector<std::string>& texts) {
  std::vector<std::string> all;
  for (const std::string& text : texts) {
    // Each text is cut separately, so no token runs from the end of one text into the next.
    std::vector<std::string> some = tokens(text);
    all.insert(all.end(), std::make_move_iterator(some.begin()), std::make_move_iterator(some.end()));
  }
  return all;
}

std::optional<std::int64_t> LocalMatcher::score(std::string_view name, const std::vector<std::string>& texts) const {
  // An emoji has to equal a whole text; the name isn't searched for it. It acts as a condition and
  // earns no points once there are words.
  for (const std::string& e : emoji)
    if (std::find(texts.begin(), texts.end(), e) == texts.end()) return std::nullopt;
  if (words.empty()) return emoji.empty() ? 0 : 1;

  const std::vector<std::string> name_tokens = tokens(name);
  const std::vector<std::string> text_tokens = tokens_of(texts);
  std::int64_t total = 0;
  for (const std::string& word : words) {
    const SearchWordForms forms = SearchWords::forms(word);
    // The word matches as a prefix, its forms only as whole tokens: "running" finds "run" through
    // a form, but not "runner".
    const auto answers = [&](const std::string& token) {
      return token.starts_with(forms.word) ||
             std::find(forms.forms.begin(), forms.forms.end(), token) != forms.forms.end();
    };
    // A word scores once, and the name goes first. "loop kick" against the name "Kick" with the
    // text "loop" makes 1 + 2 = 3. A single unanswered word rejects the item.
    if (std::any_of(name_tokens.begin(), name_tokens.end(), answers))
      total += 2;
    else if (std::any_of(text_tokens.begin(), text_tokens.end(), answers))
      total += 1;
    else
      return std::nullopt;
  }
  return total;
}

// Sorts small records that point into the caller's list, which stays unchanged meanwhile, and
// copies the assets only once their order is settled.
std::vector<Asset> LocalMatcher::rank(const std::vector<Asset>& assets) const {
  struct Match {
    const Asset* asset;
    std::int64_t score;
    double popularity;
  };
  std::vector<Match> matches;
  for (const Asset& asset : assets) {
    std::vector<std::string> texts = asset.tags;
    texts.push_back(asset.provider_id);
    const std::optional<std::int64_t> s = score(asset.name, texts);
    if (!s) continue;
    // A popularity that is not a number counts as none, so the order stays a strict weak one.
    const double popularity = asset.popularity.value_or(0.0);
    matches.push_back({&asset, *s, std::isnan(popularity) ? 0.0 : popularity});
  }
  // Stable: equal score and popularity keep the list's order.
  std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.popularity > b.popularity;
  });
  std::vector<Asset> ranked;
  ranked.reserve(matches.size());
  for (const Match& m : matches) ranked.push_back(*m.asset);
  return ranked;
}

// Ten items, page 3 of 4 each: p = 2, q = 4, start = 8, end = 12 cut to 10, giving {8, 10}.
std::pair<std::size_t, std::size_t> LocalMatcher::page_bounds(std::size_t count, std::int64_t page,
                                                              std::int64_t per_page) {
  // Comparing before subtracting keeps the smallest 64-bit page number from overflowing.
  const std::int64_t p = page > 1 ? page - 1 : 0;
  const std::int64_t q = per_page > 1 ? per_page : 1;
  std::int64_t start = 0;
  // A start too large to represent lies past the end like any other, so both give the empty range
  // at count. start can't be negative, so the cast keeps its value.
  if (__builtin_mul_overflow(p, q, &start) || static_cast<std::uint64_t>(start) >= count) return {count, count};
  std::int64_t end = 0;
  if (__builtin_add_overflow(start, q, &end)) end = std::numeric_limits<std::int64_t>::max();
  const std::size_t last = static_cast<std::uint64_t>(end) < count ? static_cast<std::size_t>(end) : count;
  return {static_cast<std::size_t>(start), last};
}

}  // namespace corvelin

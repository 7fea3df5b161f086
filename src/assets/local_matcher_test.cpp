/*
 * Table-driven tests of tokens, word forms, scores, ranking and paging. The earlier tables pin the
 * pieces that the later ones build on: a score depends on how the name was cut and on which forms
 * the word has. Most checks print the input on failure, since the cases share one expectation.
 * List comparisons are exact, so the order of tokens, forms and ranked assets is tested too.
 */
#include "assets/local_matcher.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

using Texts = std::vector<std::string>;

// Runs of separators give no empty tokens, as the double space shows. Marks stay inside a word, so
// the Devanagari signs don't split it, and its digits are kept as written. The literal after \xFF
// is split because "b" would be read as another hexadecimal digit.
TEST(LocalMatcher, Tokens) {
  const struct {
    std::string text;
    Texts tokens;
  } cases[] = {
      {"", {}},
      {"\U0001F389\U0001F44D\U0001F3FD", {}},
      {"Caf\u00E9_Jazz-Loop 2.wav\U0001F3B7", {"cafe", "jazz", "loop", "2", "wav"}},
      {"Na\u00EFve  CAF\u00C9", {"naive", "cafe"}},
      {"rock'n'roll", {"rock", "n", "roll"}},
      {"Cre\u0300me\u00A0BR\u00DBL\u00C9E", {"creme", "brulee"}},  // a combining accent goes too
      {"\u0130stanbul", {"istanbul"}},                             // the dot that lower-casing adds is folded
      {"\u039F\u0394\u039F\u03A3", {"\u03BF\u03B4\u03BF\u03C3"}},  // each letter alone: no final sigma
      {"\u0915\u094D\u0937\u093F \u0967\u0968", {"\u0915\u094D\u0937\u093F", "\u0967\u0968"}},
      {"x\u00B2 \u00BD", {"x\u00B2", "\u00BD"}},  // other numbers are word characters
      {"1\uFE0F\u20E3 track", {"track"}},         // a keycap is an emoji
      {"a\xFF"
       "b",
       {"a", "b"}},  // an ill-formed byte separates
  };
  for (const auto& c : cases) EXPECT_EQ(LocalMatcher::tokens(c.text), c.tokens) << c.text;
}

// Several entries aren't words, such as "boxe" or "seee": the rules work on spelling alone, and
// more than one may apply. "running" loses "ing" to give "runn", then its doubled n to give "run".
// "glass" is held back by its "ss", and "is" and "s" by their length.
TEST(LocalMatcher, WordForms) {
  const struct {
    std::string word;
    std::string main;
    Texts forms;
  } cases[] = {
      {"puppies", "puppies", {"puppy", "puppie"}},
      {"boxes", "boxes", {"box", "boxe"}},
      {"matches", "matches", {"match", "matche"}},
      {"drums", "drums", {"drum"}},
      {"glass", "glass", {}},
      {"running", "running", {"runn", "run"}},
      {"making", "making", {"mak", "make"}},
      {"jumped", "jumped", {"jump", "jumpe"}},
      {"stopped", "stopped", {"stopp", "stop"}},
      {"dance", "dance", {"dancing", "danced"}},
      {"Dances", "dances", {"dance"}},
      {"seeing", "seeing", {"see", "seee"}},
      {"is", "is", {}},
      {"cats", "cats", {"cat"}},
      {"s", "s", {}},
      {"", "", {}},
      {"Caf\u00C9s", "caf\u00E9s", {"caf\u00E9"}},  // lower case, no folding
  };
  for (const auto& c : cases) {
    const SearchWordForms forms = SearchWords::forms(c.word);
    EXPECT_EQ(forms.word, c.main) << c.word;
    EXPECT_EQ(forms.forms, c.forms) << c.word;
  }
}

// Name hits count 2 and text hits 1. "drums" reaches "Drum" through its form "drum", while "dru"
// is a prefix. "dancers" only yields "dancer", which isn't the token "dance", so nothing matches.
// The emoji with "drum" scores 2, not 3, because emoji add nothing beside words.
TEST(LocalMatcher, Score) {
  const struct {
    std::string query;
    std::string name;
    Texts texts;
    std::optional<std::int64_t> score;
  } cases[] = {
      {"drums", "Drum loop", {}, 2},
      {"dru", "Drum loop", {}, 2},
      {"loop", "Kick", {"loop"}, 1},
      {"loop kick", "Kick", {"loop"}, 3},
      {"loop snare", "Kick", {"loop"}, std::nullopt},
      {"dancing", "Dance party", {}, 2},  // the form dance is a whole token
      {"dancers", "Dance party", {}, std::nullopt},
      {"dance", "Dancing queen", {}, 2},
      {"loop loop", "Loop", {}, 4},  // repeats count
      {"\U0001F941", "Drums", {"\U0001F941"}, 1},
      {"\U0001F941", "Drums", {"drum"}, std::nullopt},
      {"\U0001F941 drum", "Drums", {"\U0001F941"}, 2},
      {"", "Anything", {}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocalMatcher::from_query(c.query).score(c.name, c.texts), c.score) << c.query << " / " << c.name;
}

// All assets share one provider and kind, so they differ only in what ranking looks at. Popularity
// is optional so that a case can tell none from 0.0.
Asset ranked_asset(std::string provider_id, std::string name, Texts tags, std::optional<double> popularity) {
  Asset a = Asset::create("sounds", std::move(provider_id), AssetKind::sfx, std::move(name));
  a.tags = std::move(tags);
  a.popularity = popularity;
  return a;
}

// Reduces a ranking to its ids, so a failure prints a short list instead of whole assets.
Texts provider_ids(const std::vector<Asset>& assets) {
  Texts ids;
  for (const Asset& a : assets) ids.push_back(a.provider_id);
  return ids;
}

TEST(LocalMatcher, RankOrdersByScoreThenPopularityThenListOrder) {
  const std::vector<Asset> assets = {
      ranked_asset("tag-only", "Kick", {"loop"}, 0.9),
      ranked_asset("unpopular", "Loop one", {}, std::nullopt),
      ranked_asset("popular", "Loop two", {}, 0.2),
      ranked_asset("no-match", "Snare", {}, 1.0),
      ranked_asset("not-a-number", "Loop three", {}, std::numeric_limits<double>::quiet_NaN()),
      ranked_asset("also-unpopular", "Loop four", {}, 0.0),
  };
  // The three names with "loop" and no usable popularity score 2 and count as 0, so they keep
  // their list order behind "popular" at 0.2. "tag-only" scores 1 and comes last despite its 0.9,
  // as the score is compared first. "no-match" is absent, however popular.
  EXPECT_EQ(provider_ids(LocalMatcher::from_query("loop").rank(assets)),
            (Texts{"popular", "unpopular", "not-a-number", "also-unpopular", "tag-only"}));

  // Only an emoji: exactly the assets carrying it as a tag or as their provider id, in list order.
  const std::vector<Asset> emoji = {
      ranked_asset("a", "Party", {"\U0001F389"}, std::nullopt),
      ranked_asset("b", "Party", {"party"}, std::nullopt),
      ranked_asset("\U0001F389", "Popper", {}, std::nullopt),
  };
  EXPECT_EQ(provider_ids(LocalMatcher::from_query("\U0001F389").rank(emoji)), (Texts{"a", "\U0001F389"}));
}

// Page 4 of 4 would start at index 12, past the ten items, so it is empty. Page 2 with size 0 is
// read as size 1 and gives the second item. Both values at the minimum become page 1 of size 1.
TEST(LocalMatcher, Page) {
  const std::vector<int> items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The largest value tests both ways of running out: page 2 of that size starts far past the end
  // without overflowing, while that page of size 2 overflows when its start is multiplied out.
  // Both must give an empty page.
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::int64_t page;
    std::int64_t per_page;
    std::vector<int> expected;
  } cases[] = {
      {0, 4, {1, 2, 3, 4}}, {1, 4, {1, 2, 3, 4}}, {3, 4, {9, 10}}, {4, 4, {}},    {2, 0, {2}},
      {kMin, kMin, {1}},    {1, kMax, items},     {2, kMax, {}},   {kMax, 2, {}}, {kMax, kMax, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LocalMatcher::page(items, c.page, c.per_page), c.expected) << c.page << " x " << c.per_page;
}

}  // namespace
}  // namespace corvelin

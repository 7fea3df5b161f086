/*
 * Checks the shared text rules against tables of small inputs with their results written out:
 * cutting text into characters, folding accents, trimming blanks and picking emoji. The first two
 * tables name each row and print that name on a failure, while the trimming and emoji tables print
 * the input itself. One test looks beneath the fold at the generated map, because the lookup
 * depends on its order. The tests share no state and can run in any order.
 */
#include "assets/text/characters.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "assets/text/unicode_properties.h"

namespace corvelin {
namespace {

// Copies the views into strings, so a result can be compared with a table's vector of strings. The
// viewed text must still be alive here.
std::vector<std::string> owned(const std::vector<std::string_view>& views) {
  return std::vector<std::string>(views.begin(), views.end());
}

// Regional indicators pair up from the left, so three give one flag and one left alone. A Hangul
// syllable that already has its final consonant takes no further vowel, so U+AC01 and U+1161 part.
// The bytes E2 82 are one cut-off sequence and so one character, not two.
TEST(Characters, ExtendedGraphemeClusters) {
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  } cases[] = {
      {"empty", "", {}},
      {"ASCII", "ab", {"a", "b"}},
      {"e and a combining acute", "e\u0301x", {"e\u0301", "x"}},
      {"thumbs up and a skin tone", "\U0001F44D\U0001F3FD", {"\U0001F44D\U0001F3FD"}},
      {"a flag", "\U0001F1EB\U0001F1F7", {"\U0001F1EB\U0001F1F7"}},
      {"three regional indicators", "\U0001F1EB\U0001F1F7\U0001F1EA", {"\U0001F1EB\U0001F1F7", "\U0001F1EA"}},
      {"CR LF", "\r\n", {"\r\n"}},
      {"LF CR", "\n\r", {"\n", "\r"}},
      {"a mark after a control stands alone", "\n\u0301", {"\n", "\u0301"}},
      {"Devanagari conjunct", "\u0915\u094D\u0937", {"\u0915\u094D\u0937"}},
      {"a conjunct needs its linker", "\u0915\u093F\u0937", {"\u0915\u093F", "\u0937"}},
      {"family ZWJ sequence",
       "\U0001F468\u200D\U0001F469\u200D\U0001F467",
       {"\U0001F468\u200D\U0001F469\u200D\U0001F467"}},
      {"a joiner after a letter joins no emoji", "a\u200D\U0001F469", {"a\u200D", "\U0001F469"}},
      {"Hangul L V T", "\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}},
      {"Hangul LV then T, LVT then V", "\uAC00\u11A8\uAC01\u1161", {"\uAC00\u11A8", "\uAC01", "\u1161"}},
      {"a spacing mark joins", "\u0915\u093E", {"\u0915\u093E"}},
      {"a prepend joins what follows", "\u0600\u0661", {"\u0600\u0661"}},
      {"a keycap", "1\uFE0F\u20E3!", {"1\uFE0F\u20E3", "!"}},
      // Ill-formed bytes are characters of their own (each read as U+FFFD) and never swallow what follows.
      {"stray continuation byte", "a\x80\u0301b", {"a", "\x80\u0301", "b"}},
      {"truncated sequence at the end", "a\xE2\x82", {"a", "\xE2\x82"}},
  };
  for (const auto& c : cases) {
    const auto got = characters(c.text);
    EXPECT_EQ(owned(got), c.expected) << c.what;
    // Joining the pieces must give back the exact bytes, ill-formed ones included, which shows
    // that nothing is dropped, doubled or replaced by U+FFFD in the views.
    std::string joined;
    for (const std::string_view piece : got) joined += piece;
    EXPECT_EQ(joined, c.text) << c.what;
  }
}

// The base decides which marks go. U+0951 lies outside the diacritical block yet goes after "a", a
// base below U+0510; after the Hebrew U+05D0 the point U+05B8 stays and only U+0301 goes. A
// replaced bad byte can lengthen the text in bytes, as FF becomes the three bytes of U+FFFD, but
// not in code points.
TEST(Characters, DiacriticFolded) {
  const struct {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"precomposed Latin", "Crème Brûlée", "Creme Brulee"},
      {"a run of marks after one base", "e\u0301\u0301", "e"},
      {"a Devanagari vowel sign stays, an acute goes", "\u0915\u093F\u0301", "\u0915\u093F"},
      {"a leading mark has no base", "\u0301a", "\u0301a"},
      {"no decomposition, no fold", "ßÆØĐŁ", "ßÆØĐŁ"},
      {"ohm sign and angstrom", "\u2126\u212B", "\u03A9A"},
      {"not equal folds to its relation", "a\u2260b", "a=b"},
      {"Greek tonos and Cyrillic", "\u03AC\u0439", "\u03B1\u0438"},
      {"a mark key folds to its mark where it stays", "\u0344", "\u0308"},
      {"Grapheme_Extend after a Latin base goes", "a\u0951", "a"},
      {"only the diacritical block after a Hebrew base", "\u05D0\u05B8\u0301", "\u05D0\u05B8"},
      {"ill-formed bytes read as U+FFFD", "a\xFF", "a\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(diacritic_folded(c.text), c.expected) << c.what;
}

TEST(Characters, FoldMapHoldsItsEntriesAndMarks) {
  const auto map = unicode17::fold_map();
  EXPECT_EQ(map.size(), 808u);
  // fold_replacement finds a key by binary search, which misses entries unless the keys ascend.
  EXPECT_TRUE(std::is_sorted(map.begin(), map.end(), [](auto a, auto b) { return a.key < b.key; }));
  // U+01D5 carries two accents and must reach the plain U in one lookup, since the map is not
  // applied to its own result.
  const struct {
    char32_t key;
    char32_t replacement;
  } marks[] = {{0x0340, 0x0300}, {0x0341, 0x0301}, {0x0343, 0x0313}, {0x0344, 0x0308}, {0x01D5, U'U'}};
  // The key is streamed as a number because C++20 deletes the char32_t output operator for narrow
  // streams.
  for (const auto& m : marks)
    EXPECT_EQ(unicode17::fold_replacement(m.key), m.replacement) << std::hex << std::uint32_t{m.key};
  // U+10FFFF does not fit the map's 16-bit keys, so it must be turned away and not cut down to
  // U+FFFF.
  for (const char32_t kept : {U'a', char32_t{0x00C6}, char32_t{0x1FCD}, char32_t{0x10FFFF}})
    EXPECT_EQ(unicode17::fold_replacement(kept), std::nullopt) << std::hex << std::uint32_t{kept};
}

// C2 A0 is the no-break space in UTF-8, so a lone A0 at the start and a lone C2 at the end are
// halves of a blank and must stay.
TEST(Characters, TrimmingWhitespace) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"\u00A0 drums\t\u3000", "drums"},
      {"\ndrums\n", "\ndrums\n"},  // line breaks are no blanks
      {"\u2000\u200A\u202F\u205F\u1680", ""},
      {"a \u00A0b", "a \u00A0b"},
      {"\xA0x\xC2", "\xA0x\xC2"},  // bytes that only look like the end of a blank
  };
  for (const auto& c : cases) EXPECT_EQ(trimming_whitespace(c.text), c.expected) << c.text;
  EXPECT_FALSE(is_whitespace(U'\n'));
  // U+200B comes right after U+200A, the last of the run of blanks, so this pins the run's upper
  // end.
  EXPECT_FALSE(is_whitespace(0x200B));  // zero-width space
}

TEST(Characters, Emoji) {
  const struct {
    std::string character;
    bool emoji;
  } cases[] = {
      {"\U0001F389", true},    // party popper: emoji presentation
      {"\u2764", false},       // heart without a selector shows as text
      {"\u2764\uFE0F", true},  // with the emoji selector
      {"1", false},
      {"#", false},
      {"#\uFE0F\u20E3", true},  // keycap
      {"\U0001F44D\U0001F3FD", true},
      {"a\u0301", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_emoji(c.character), c.emoji) << c.character;

  // The drum is listed twice because repeats are kept; the final "2" is emoji-capable but has
  // nothing after it, so it is left out.
  EXPECT_EQ(owned(emoji_in("drums \U0001F941 and \U0001F941\u2764\uFE0F 2")),
            (std::vector<std::string>{"\U0001F941", "\U0001F941", "\u2764\uFE0F"}));
}

}  // namespace
}  // namespace corvelin

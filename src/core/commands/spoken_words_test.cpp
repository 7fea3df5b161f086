/*
 * Checks the tokenizer, the phrase search and the JSON form of spoken words, each through a table
 * of cases run in one loop. The search cases build their transcript with said and their expected
 * range with words_span. These two helpers must keep the same word spacing and length, or correct
 * ranges would compare unequal.
 */
#include "core/commands/spoken_words.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/json/testing/json_test_support.h"

namespace corvelin {
namespace {

using testing_support::read_then_write;

TEST(SpokenWords, Tokens) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  // Either apostrophe gives the same token, while a hyphen splits, so "step-by-step" becomes three
  // tokens. Text without a word character gives an empty list, not a list holding an empty token.
  const Case cases[] = {
      {"So, here's the thing!", {"so", "here's", "the", "thing"}},
      {"here\u2019s", {"here's"}},
      {"l\u2019\u00c9t\u00c9", {"l'\u00e9t\u00e9"}},
      {"step-by-step", {"step", "by", "step"}},
      {"CLICK Export", {"click", "export"}},
      {"take 2, take\t3", {"take", "2", "take", "3"}},
      {"\"Quoted\"\u2014dash\u00a0nbsp", {"quoted", "dash", "nbsp"}},
      {"\uff13\u0663", {"\uff13\u0663"}},  // digits of other scripts are word characters
      {"", {}},
      {" -- ?! ...", {}},
      {"x\xff"
       "y",
       {"x", "y"}},  // a broken byte separates like punctuation
  };
  for (const Case& c : cases) EXPECT_EQ(SpokenWords::tokens(c.text), c.tokens) << c.text;
}

// Builds a transcript in which word n starts at second n and lasts 500'000'000 time units, so a
// range shows by its start and length which words it covers.
std::vector<TimedWord> said(std::initializer_list<const char*> texts) {
  std::vector<TimedWord> words;
  std::int64_t second = 0;
  for (const char* text : texts) {
    words.push_back(TimedWord{text, Time{second * Time::per_second}, Time{second * Time::per_second + 500'000'000}});
    ++second;
  }
  return words;
}

// The range from the start of word `first` to the end of word `last` of `said`.
TimeRange words_span(std::int64_t first, std::int64_t last) {
  // The length runs to the end of the last word, not its start: words_span(1, 4) starts at second
  // 1 and lasts 3 seconds plus one word length.
  return TimeRange{Time{first * Time::per_second}, Time{(last - first) * Time::per_second + 500'000'000}};
}

TEST(SpokenWords, RangeIn) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> occurrence;
    std::vector<TimedWord> words;
    std::optional<TimeRange> range;
  };
  const auto none = std::nullopt;
  // Ranges cover whole words even if the match lies within one: "step by step" found in the single
  // word "step-by-step" gives words_span(0, 0). A word without tokens is skipped in matching, yet
  // its time stays inside the range.
  const Case cases[] = {
      {"So, here's the thing!", none, said({"Well", "so", "here\u2019s", "the", "thing."}), words_span(1, 4)},
      {"step-by-step", none, said({"step", "by", "step"}), words_span(0, 2)},
      {"step-by-step", none, said({"go", "step-by-step"}), words_span(1, 1)},
      {"step by step", none, said({"step-by-step", "now"}), words_span(0, 0)},
      {"CLICK Export", none, said({"click", "export"}), words_span(0, 1)},
      {"take 2", none, said({"take", "one", "take", "2"}), words_span(2, 3)},
      {"take 2", none, said({"take"}), none},
      // occurrences: counted from 1, overlapping, 1 or less meaning the first
      {"no no", 2, said({"no", "no", "no"}), words_span(1, 2)},
      {"no no", 3, said({"no", "no", "no"}), none},
      {"hi", 2, said({"hi", "there", "hi"}), words_span(2, 2)},
      {"hi", 0, said({"x", "hi", "hi"}), words_span(1, 1)},
      {"hi", -3, said({"x", "hi", "hi"}), words_span(1, 1)},
      {"hi", INT64_MAX, said({"hi", "hi"}), none},
      // a word giving a token between the wanted ones breaks the match; punctuation-only words do not
      {"click export", none, said({"click", "um", "export"}), none},
      {"click export", none, said({"click", "\u2014", "export"}), words_span(0, 2)},
      // nothing to look for, or nowhere to look
      {"", none, said({"a"}), none},
      {"?!", none, said({"?!"}), none},
      {"a", none, said({}), none},
      {"a b c", none, said({"a", "b"}), none},
  };
  for (const Case& c : cases) {
    const SpokenWords words{c.text, c.occurrence};
    // The -99 only marks an absent occurrence in the failure message; the search receives the
    // optional itself.
    EXPECT_EQ(words.range_in(c.words), c.range) << c.text << " occurrence " << c.occurrence.value_or(-99);
  }
}

TEST(SpokenWords, Json) {
  struct Case {
    const char* json;
    const char* written;
  };
  // A null occurrence reads as absent and the unknown key "x" is dropped, so neither is written
  // back. Empty text is accepted here, and range_in answers it with no range. The expected text
  // has "occurrence" before "text" although write puts them the other way round, so these cases
  // also depend on the key order of the JSON output.
  const Case cases[] = {
      {R"({"text":"click export"})", R"({"text":"click export"})"},
      {R"({"text":"a","occurrence":null,"x":1})", R"({"text":"a"})"},
      {R"({"occurrence":2,"text":""})", R"({"occurrence":2,"text":""})"},
      {R"({"occurrence":2})", R"(error: text: no value for key "text")"},
      {R"({"text":"a","occurrence":1.5})", "error: occurrence: number does not fit in an integer"},
      {R"({"text":"a","occurrence":"2"})", "error: occurrence: expected an integer"},
      {R"("a")", "error: expected an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_then_write<SpokenWords>(c.json), c.written) << c.json;
}

}  // namespace
}  // namespace corvelin

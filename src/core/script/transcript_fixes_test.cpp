#include "core/script/transcript_fixes.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

constexpr std::int64_t kFixesSecond = Time::per_second;
Time ms(std::int64_t m) { return Time{m * Time::per_millisecond}; }
WordFix fix(std::string text, std::int64_t start_ms, std::int64_t end_ms) {
  return {std::move(text), ms(start_ms), ms(end_ms)};
}
WordSpan word(std::int64_t start_ms, std::int64_t end_ms) { return {ms(start_ms), ms(end_ms)}; }

// "k" keep, "-" remove, anything else the replacement text.
std::vector<std::string> shown(const std::vector<WordChange>& changes) {
  std::vector<std::string> out;
  for (const WordChange& c : changes) {
    if (std::holds_alternative<WordChange::Keep>(c.value))
      out.push_back("k");
    else if (std::holds_alternative<WordChange::Remove>(c.value))
      out.push_back("-");
    else
      out.push_back(std::get<WordChange::Replace>(c.value).text);
  }
  return out;
}

TEST(WordFix, Covers) {
  struct Case {
    std::int64_t fs, fe, ws, we;  // fix and word spans, ms
    bool covered;
  };
  const Case cases[] = {
      {0, 1000, 200, 400, true},                                   // word inside
      {0, 1000, 900, 1100, false},                                 // 100 of the word's 200: exactly half
      {0, 1000, 899, 1099, true},                                  // just over half
      {0, 400, 200, 1000, false},                                  // 200 of the fix's 400: half of the shorter
      {0, 400, 199, 1000, true},    {0, 1000, 1000, 2000, false},  // touching
      {500, 500, 0, 1000, true},                                   // fix of no length inside the word
      {1000, 1000, 0, 1000, false},                                // ... at the word's end
      {0, 0, 0, 1000, true},                                       // ... at the word's start
      {0, 1000, 500, 500, true},                                   // word of no length inside the fix
      {0, 1000, 1000, 1000, false},                                // ... at the fix's end
      {500, 500, 500, 500, true},    // both of no length, same place: the fix counts as one flick long
      {0, 1000, 1200, 1100, false},  // a reversed word counts as no length
  };
  for (const Case& c : cases)
    EXPECT_EQ(fix("x", c.fs, c.fe).covers(ms(c.ws), ms(c.we)), c.covered)
        << c.fs << "-" << c.fe << " / " << c.ws << "-" << c.we;
  // Extreme times do not overflow.
  const WordFix wide{"x", Time{INT64_MIN}, Time{INT64_MAX}};
  EXPECT_TRUE(wide.covers(Time{0}, Time{kFixesSecond}));
  EXPECT_TRUE((WordFix{"x", Time{INT64_MAX}, Time{INT64_MAX}}).covers(Time{INT64_MAX}, Time{INT64_MAX}));
}

TEST(WordFix, Tokens) {
  EXPECT_EQ(fix("  Kubernetes \n", 0, 1).tokens(), (std::vector<std::string>{"Kubernetes"}));
  EXPECT_EQ(fix("two\u00A0 words", 0, 1).tokens(), (std::vector<std::string>{"two", "words"}));
  EXPECT_TRUE(fix(" \t", 0, 1).tokens().empty());
}

TEST(WordFix, Spread) {
  using V = std::vector<std::string>;
  const std::tuple<V, std::size_t, V> cases[] = {
      {{"a", "b"}, 5, {"a", "-", "-", "-", "b"}},
      {{"a", "b", "c", "d"}, 2, {"a", "b c d"}},
      {{"a", "b"}, 2, {"a", "b"}},
      {{"a", "b", "c"}, 1, {"a b c"}},
      {{"a"}, 3, {"-", "-", "a"}},
      {{}, 3, {"k", "k", "k"}},
      {{"a"}, 0, {}},
  };
  for (const auto& [tokens, n, expected] : cases) EXPECT_EQ(shown(WordFix::spread(tokens, n)), expected) << n;
}

TEST(WordFix, Apply) {
  const std::vector<WordSpan> words = {word(0, 500), word(500, 1000), word(1000, 1500), word(1500, 2000),
                                       word(2000, 2500)};
  using V = std::vector<std::string>;
  const std::pair<std::vector<WordFix>, V> cases[] = {
      {{}, {"k", "k", "k", "k", "k"}},
      {{fix("one", 400, 1100)}, {"k", "one", "k", "k", "k"}},
      {{fix("x y", 0, 2500)}, {"x", "-", "-", "-", "y"}},
      {{fix("gap", 5000, 6000)}, {"k", "k", "k", "k", "k"}},
      // Overlapping fixes: the one sorting first by (start, end) takes the shared words, whatever the
      // list order; the other spreads over what is left.
      {{fix("late", 1000, 2500), fix("early", 0, 1500)}, {"-", "-", "early", "-", "late"}},
      {{fix("p q r", 0, 1500), fix("s", 0, 1000)}, {"-", "s", "p q r", "k", "k"}},
  };
  for (const auto& [fixes, expected] : cases) EXPECT_EQ(shown(WordFix::apply(fixes, words)), expected);
  // Words given out of time order are filled in time order.
  const std::vector<WordSpan> shuffled = {word(1000, 1500), word(0, 500), word(500, 1000)};
  EXPECT_EQ(shown(WordFix::apply({fix("a b c", 0, 1500)}, shuffled)), (V{"c", "a", "b"}));
}

TEST(WordFix, SettingReplacesWhatItCovers) {
  const std::vector<WordFix> list = {fix("old", 1000, 2000), fix("edge", 2500, 3500), fix("first", 0, 400)};
  // Covers the first fix; only touches the second (its overlap is half of the shorter span).
  const WordFixSetting set = WordFix::setting(list, fix("  new   words ", 1000, 3000));
  EXPECT_EQ(set.removed, 1u);
  EXPECT_EQ(set.fixes,
            (std::vector<WordFix>{fix("first", 0, 400), fix("new words", 1000, 3000), fix("edge", 2500, 3500)}));
  // A blank text only removes.
  const WordFixSetting cleared = WordFix::setting(list, fix(" ", 1200, 1800));
  EXPECT_EQ(cleared.removed, 1u);
  EXPECT_EQ(cleared.fixes, (std::vector<WordFix>{fix("first", 0, 400), fix("edge", 2500, 3500)}));
  const WordFixSetting nothing = WordFix::setting(list, fix("", 5000, 6000));
  EXPECT_EQ(nothing.removed, 0u);
  EXPECT_EQ(nothing.fixes.size(), 3u);
  // Equal spans keep their order: the new fix goes after an existing one it does not cover.
  const WordFixSetting same_start = WordFix::setting({fix("a", 0, 1000)}, fix("b", 0, 1000));
  EXPECT_EQ(same_start.fixes, (std::vector<WordFix>{fix("b", 0, 1000)}));
}

TEST(WordFix, Json) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"end":2.5,"start":1,"text":"Kubernetes"})", R"({"end":2.5,"start":1,"text":"Kubernetes"})"},
      {R"({"start":1,"text":"x"})", R"(error: end: no value for key "end")"},
      {R"({"start":1,"end":2,"text":null})", R"(error: text: null for key "text")"},
      {R"({"start":"1","end":2,"text":"x"})", "error: start: expected a number"},
      {"[]", "error: expected an object"},
  };
  for (auto [in, out] : cases) {
    auto r = from_json<WordFix>(parse(in).value());
    EXPECT_EQ(r ? to_compact(to_json(*r)) : "error: " + r.error().to_string(), out) << in;
  }
}

}  // namespace
}  // namespace corvelin

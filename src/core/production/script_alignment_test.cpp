/*
 * Pins the JSON form of ScriptAlignment: defaults for an empty object, numbers returned unchanged,
 * and errors that carry the path to the bad value. Outputs are compared as exact compact text, so
 * a change in key names or key order shows up here.
 */
#include "core/production/script_alignment.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

TEST(ScriptAlignment, EmptyObjectIsVersionZeroAndWritesEveryKey) {
  auto a = from_json<ScriptAlignment>(parse("{}").value());
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, ScriptAlignment{});
  EXPECT_EQ(a->version, 0);
  EXPECT_EQ(to_compact(to_json(*a)),
            R"({"engine":"","substitutions":[],"transcript":"","transcriptWords":0,"version":0,"words":[]})");
}

TEST(ScriptAlignment, NumbersComeBackAsStored) {
  // Inner substitution lists of any length are kept; nothing checks the numbers against each other.
  const char* text = R"({"engine":"e","substitutions":[[1,4],[],[2,5,9]],"transcript":"fp","transcriptWords":99,)"
                     R"("version":7,"words":[3,-1,4]})";
  auto a = from_json<ScriptAlignment>(parse(text).value());
  ASSERT_TRUE(a);
  // Three words are accepted beside a transcriptWords of 99, because reading does not compare the
  // two.
  EXPECT_EQ(a->words, (std::vector<std::int64_t>{3, -1, 4}));
  EXPECT_EQ(a->substitutions, (std::vector<std::vector<std::int64_t>>{{1, 4}, {}, {2, 5, 9}}));
  // The input lists its keys alphabetically since that is how they come out, whatever the order of
  // the put calls.
  EXPECT_EQ(to_compact(to_json(*a)), text);
}

TEST(ScriptAlignment, WrongValuesFailWithTheirPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Positions in a path count from zero: in [[1,2],[3,"a"]] the text sits at
  // substitutions.[1].[1].
  const Case cases[] = {
      {"[]", "expected an object"},
      {R"({"version":"1"})", "version: expected an integer"},
      {R"({"engine":1})", "engine: expected a string"},
      {R"({"words":{}})", "words: expected an array"},
      {R"({"substitutions":[1]})", "substitutions.[0]: expected an array"},
      {R"({"substitutions":[[1,2],[3,"a"]]})", "substitutions.[1].[1]: expected an integer"},
  };
  for (const Case& c : cases) {
    auto r = from_json<ScriptAlignment>(parse(c.json).value());
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace corvelin

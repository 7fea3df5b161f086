/*
 * Checks that a Production survives the trip through JSON, that decoding errors name the exact
 * place that failed, and that scripts are found by id. Test text is parsed first and decoded
 * second, so it has to be valid JSON; the failures under test then come from the decoder alone.
 */
#include "core/production/production.h"

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin {
namespace {

Result<Production, DecodeError> read_production(const char* text) { return from_json<Production>(parse(text).value()); }

TEST(Production, MissingOrNullListsAreEmptyAndAlwaysWritten) {
  for (const char* json : {R"({})", R"({"scripts":null})", R"({"scripts":[],"takes":null})"}) {
    auto p = read_production(json);
    ASSERT_TRUE(p) << json;
    // Absent, null and empty lists must be indistinguishable after reading, so each input is
    // compared with a default Production and then with one fixed output.
    EXPECT_EQ(*p, Production{}) << json;
    EXPECT_EQ(to_compact(to_json(*p)), R"({"scripts":[],"takes":[]})") << json;
  }
}

TEST(Production, ReadsBackWhatItWrites) {
  Production p;
  ProductionScript s;
  s.id = "scr_1";
  s.lines = {{"l1", 1, 0, "Hi.", 0, 1}};
  p.scripts = {s};
  ProductionTake t;
  t.id = "t1";
  t.name = "First";
  t.script = "scr_1";
  t.readings = {{"l1", Time{}, Time{Time::per_second}, 0, 0, 1, 0, 0, 0}};
  // The same take goes in twice, so the round trip also proves that takes sharing an id are both
  // kept.
  p.takes = {t, t};
  EXPECT_EQ(from_json<Production>(to_json(p)).value(), p);
}

TEST(Production, AFailureDeepInsideFailsTheBlockWithItsPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"null", "expected an object"},
      {R"({"scripts":{}})", "scripts: expected an array"},
      {R"({"scripts":[{},{"chapters":[{"index":1}]}]})", "scripts.[1].chapters.[0].id: no value for key \"id\""},
      {R"({"takes":[{"id":"a"},{"id":"b","readings":[{"line":"l"},{"start":1}]}]})",
       "takes.[1].readings.[1].line: no value for key \"line\""},
      {R"({"takes":[{"id":"a","prompter":[{"chapter":"2"}]}]})", "takes.[0].prompter.[0].chapter: expected an integer"},
      // Scripts are read before takes.
      {R"({"takes":[{}],"scripts":[{"name":1}]})", "scripts.[0].name: expected a string"},
  };
  for (const Case& c : cases) {
    auto r = read_production(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error) << c.json;
  }
}

TEST(Production, ScriptLookup) {
  Production p;
  p.scripts.resize(3);
  p.scripts[0].id = "";
  p.scripts[1].id = "scr_a";
  p.scripts[2].id = "scr_a";

  EXPECT_EQ(p.script(std::nullopt), nullptr);  // even though a script has an empty id
  // Comparing addresses shows that the lookup points into the production's own list, and on the
  // next line that the first of two scripts sharing an id wins.
  EXPECT_EQ(p.script(""), &p.scripts[0]);
  EXPECT_EQ(p.script("scr_a"), &p.scripts[1]);
  EXPECT_EQ(p.script("SCR_A"), nullptr);

  ProductionTake t;
  t.script = "scr_a";
  EXPECT_EQ(p.script(t.script), &p.scripts[1]);
  // A take without a script must find nothing, not the script whose id is empty.
  t.script.reset();
  EXPECT_EQ(p.script(t.script), nullptr);
}

}  // namespace
}  // namespace corvelin

/*
 * Checks the schema builders and the number text against exact expected strings. Schemas are
 * written as compact JSON and compared whole, so a member that should have been left out fails a
 * row just as a wrong value does. The remaining tests cover the name and string list helpers, and
 * where whole numbers stop being written as integers.
 */
#include "api/schema/schema_builder.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/writer.h"

namespace corvelin::command_schema {
namespace {

// Compact output has no spacing, so the expected strings must have none between tokens either.
std::string text(const JSONValue& v) { return to_compact(v.to_json()); }

// Keys in the expected text stand in sorted order, whatever order the builder set them in, while
// "enum" and "required" keep the order given: the row with {"b", "a"} expects ["b","a"] beside
// properties sorted a, b.
TEST(SchemaBuilder, EachBuilderWritesOnlyTheMembersItIsGiven) {
  struct Row {
    JSONValue schema;
    std::string json;
  };
  // Pairs of rows pin the edge cases: an empty description equals a missing one, and a minimum of
  // 0 is kept. An empty required list vanishes, yet an empty name list stays as "enum":[] and
  // empty properties as {}.
  const Row rows[] = {
      {S::typed("string"), R"({"type":"string"})"},
      {S::typed("string", ""), R"({"type":"string"})"},
      {S::typed("integer", "A count."), R"({"description":"A count.","type":"integer"})"},
      {S::number(), R"({"type":"number"})"},
      {S::number(std::nullopt, std::nullopt, 4), R"({"maximum":4,"type":"number"})"},
      {S::number("Low.", 0), R"({"description":"Low.","minimum":0,"type":"number"})"},
      {S::number("A share.", 0.05, 1), R"({"description":"A share.","maximum":1,"minimum":0.05,"type":"number"})"},
      {S::enumeration(into_names({"pop", "fade"})), R"({"enum":["pop","fade"],"type":"string"})"},
      {S::enumeration({}, "None."), R"({"description":"None.","enum":[],"type":"string"})"},
      {S::ids("Clip IDs."), R"({"description":"Clip IDs.","items":{"type":"string"},"type":"array"})"},
      {S::array(S::ref_("Color")), R"({"items":{"$ref":"#/$defs/Color"},"type":"array"})"},
      {S::map(S::typed("string"), "Tags."),
       R"({"additionalProperties":{"type":"string"},"description":"Tags.","type":"object"})"},
      {S::object({{"b", S::typed("string")}, {"a", S::typed("boolean")}}, {}, std::nullopt, Closed::no),
       R"({"properties":{"a":{"type":"boolean"},"b":{"type":"string"}},"type":"object"})"},
      {S::object({{"b", S::typed("string")}, {"a", S::typed("boolean")}}, {"b", "a"}, "Two.", Closed::yes),
       R"({"additionalProperties":false,"description":"Two.","properties":{"a":{"type":"boolean"},)"
       R"("b":{"type":"string"}},"required":["b","a"],"type":"object"})"},
      {S::object({}, {}, std::nullopt, Closed::yes),
       R"({"additionalProperties":false,"properties":{},"type":"object"})"},
      {S::ref_("Color"), R"({"$ref":"#/$defs/Color"})"},
      {S::any_of({S::typed("number"), S::typed("string")}), R"({"anyOf":[{"type":"number"},{"type":"string"}]})"},
      {S::one_of({S::ref_("Point")}, "One."), R"({"description":"One.","oneOf":[{"$ref":"#/$defs/Point"}]})"},
      {S::patch("Project", "Fields: name, metadata."),
       R"({"description":"Fields: name, metadata. JSON merge patch: only the fields you send change, null removes )"
       R"(one.","type":"object","x-vantle-patch":"Project"})"},
      {S::track(), R"({"description":"Track ID or name, like Music.","type":"string"})"},
      {S::track(""), R"({"description":"Track ID or name, like Music.","type":"string"})"},
      {S::track("Created if missing."),
       R"({"description":"Track ID or name, like Music. Created if missing.","type":"string"})"},
      {seconds(), R"({"description":"Seconds.","type":"number"})"},
      {one_key("solid", S::ref_("Color")),
       R"({"additionalProperties":false,"properties":{"solid":{"$ref":"#/$defs/Color"}},"required":["solid"],)"
       R"("type":"object"})"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every row that differs.
  for (const Row& row : rows) EXPECT_EQ(text(row.schema), row.json);
}

TEST(SchemaBuilder, NameListsAndStringItems) {
  EXPECT_EQ(into_names({"left", "center", "right"}), (std::vector<std::string>{"left", "center", "right"}));
  EXPECT_EQ(into_names({"auto"}), std::vector<std::string>{"auto"});
  // Mixes strings with other kinds of value. Only "a" and "b" may come back, in order; the "c"
  // sits inside a nested array, which is skipped and not flattened.
  JSONArray items{JSONValue(1.0), JSONValue("a"), JSONValue(), JSONValue("b"), JSONValue(JSONArray{"c"})};
  EXPECT_EQ(string_items(JSONValue(items)), (std::vector<std::string>{"a", "b"}));
  // A bare string is no array, so it gives an empty list and not a list of one.
  EXPECT_TRUE(string_items(JSONValue("a")).empty());
}

// The rows close in on the limit from both sides: 999999999999999 is the last whole number written
// as an integer, and 1e15 already gains ".0". At 1e16 the form changes again, to an exponent.
TEST(CommandSchemaNumber, WholeNumbersBelowTheLimitAreIntegers) {
  struct Row {
    double x;
    std::string text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Results are compared as text, which lets the NaN row work although NaN never equals itself.
  // The row for 0.1 + 0.2 expects "0.30000000000000004", so rounding it to "0.3" would fail.
  const Row rows[] = {
      {2.0, "2"},
      {-12, "-12"},
      {-0.0, "0"},
      {999'999'999'999'999, "999999999999999"},
      {0.05, "0.05"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {-1e15, "-1000000000000000.0"},
      {1'234'567'890'123'456, "1234567890123456.0"},
      {1e16, "1e+16"},
      {std::nan(""), "nan"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  // The streamed value names the input of a failing row, which the two texts alone might not show.
  for (const Row& row : rows) EXPECT_EQ(command_schema_number::text(row.x), row.text) << row.x;
}

}  // namespace
}  // namespace corvelin::command_schema

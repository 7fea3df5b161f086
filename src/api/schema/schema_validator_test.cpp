/*
 * Pins the exact wording, order and number of the validator's messages, and the name suggestions
 * they draw on. One test runs whole commands through the registered schemas, another runs small
 * schemas written here to reach keyword combinations directly, and the last two check the word
 * helpers and the closest-name search. Most are tables: each row is turned into a value by a
 * shared JSON helper, run, and compared with the full expected result, with the input or row name
 * printed on failure.
 */
#include "api/schema/schema_validator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/schema/closest_name.h"
#include "core/json/parse.h"

namespace corvelin::command_schema {
namespace {

// Goes through both the parser and the conversion to JSONValue. A failure in either is recorded
// against the running test with the text, and a default value is returned so that the remaining
// rows still run.
JSONValue json(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  // EXPECT_TRUE doesn't stop the function, so this return is what keeps the next line from
  // dereferencing an empty result.
  if (!parsed) return {};
  auto value = JSONValue::from_json(*parsed);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : JSONValue{};
}

using Problems = std::vector<std::string>;

// These rows depend on the registered command schemas, so a change to a command's members, bounds
// or enum can alter the expected sentences here. The two-key row also shows that keys are listed
// in sorted order: "join" is written first but "blade" is reported first.
TEST(SchemaValidator, CommandMessages) {
  struct Case {
    std::string_view command;
    // An empty list means the command is valid. Several entries must appear in the order in which
    // the walk meets them, as with elements 1 and 3 of "clipIDs".
    Problems problems;
  } cases[] = {
      {R"([{"blade": {"at": 1}}])",
       {R"(commands[0]: an edit command is an object with one key, the command name, like {"blade": {"at": 12.5}})"}},
      {R"("blade")",
       {R"(commands[0]: an edit command is an object with one key, the command name, like {"blade": {"at": 12.5}})"}},
      {"{}", {"commands[0]: an edit command has exactly one key, the command name, but this one has 0: "}},
      {R"({"join": {"clipID": "a"}, "blade": {"at": 1}})",
       {"commands[0]: an edit command has exactly one key, the command name, but this one has 2: blade, join"}},
      {R"({"bladee": {"at": 1}})", {R"(commands[0]: unknown command "bladee". Did you mean "blade"?)"}},
      {R"({"BLADE": {"at": 1}})", {R"(commands[0]: unknown command "BLADE". Did you mean "blade"?)"}},
      {R"({"sharpenEverything": {}})", {R"(commands[0]: unknown command "sharpenEverything".)"}},
      {R"({"blade": {"at": 12.5}})", {}},
      {R"({"blade": {"at": true}})", {"commands[0].blade.at: expected a number, got true/false"}},
      {R"({"blade": {"at": "soon"}})", {R"(commands[0].blade.at: expected a number, got "soon")"}},
      {R"({"blade": {}})", {R"(commands[0].blade: missing "at")"}},
      // A misspelt required member is reported once, as unknown, with the suggestion.
      {R"({"join": {"cilpID": "c1"}})",
       {R"(commands[0].join: unknown field "cilpID" (did you mean "clipID"?). Allowed: clipID)"}},
      {R"({"join": {"clipID": "c1", "colour": 1}})", {R"(commands[0].join: unknown field "colour". Allowed: clipID)"}},
      {R"({"trim": {"clipID": "c", "edge": "middle", "to": 1}})",
       {R"(commands[0].trim.edge: "middle" isn't allowed; use one of start, end)"}},
      {R"({"moveTrack": {"trackID": "V1", "index": 3.0}})", {}},
      {R"({"moveTrack": {"trackID": "V1", "index": 3.5}})",
       {"commands[0].moveTrack.index: expected a whole number, got 3.5"}},
      {R"({"removeClips": {"clipIDs": ["a", 1, "b", {}]}})",
       {"commands[0].removeClips.clipIDs[1]: expected a string, got 1",
        "commands[0].removeClips.clipIDs[3]: expected a string, got an object"}},
      {R"({"setReframe": {"smoothing": 1}})", {}},
      {R"({"setReframe": {"smoothing": 0}})", {}},
      {R"({"setReframe": {"smoothing": 1.5}})", {"commands[0].setReframe.smoothing: 1.5 is above the maximum 1"}},
      {R"({"setReframe": {"smoothing": -2}})", {"commands[0].setReframe.smoothing: -2 is below the minimum 0"}},
      // Below a patch marker null passes and nothing is required; unknown members are still reported.
      {R"({"updateClip": {"clipID": "c", "patch": {"name": null, "audio": {"gainDB": null}}}})", {}},
      {R"({"updateClip": {"clipID": "c", "patch": 3}})",
       {"commands[0].updateClip.patch: a patch must be a JSON object"}},
      // What decoding needs beside what every member requires: one of two members, or a member of a definition.
      {R"({"updateClip": {"patch": {}}})", {R"(commands[0].updateClip: missing "clipID" (or "clipIDs"))"}},
      {R"({"updateClip": {}})",
       {R"(commands[0].updateClip: missing "patch")", R"(commands[0].updateClip: missing "clipID" (or "clipIDs"))"}},
      {R"({"updateClip": {"clipIDs": ["c"], "patch": {}}})", {}},
      {R"({"addZoom": {"range": {"start": 1}}})", {R"(commands[0].addZoom.range: missing "duration" (or "end"))"}},
      {R"({"addZoom": {"range": {"start": 1, "end": 2}}})", {}},
      {R"({"insertClip": {"trackID": "V1", "clip": {"duration": 1}}})",
       {R"(commands[0].insertClip.clip: missing "content")"}},
      {R"({"insertClip": {"trackID": "V1", "clip": {"duration": 1, "content": {"adjustment": {}}}}})", {}},
  };
  // Comparing whole vectors catches a duplicated or extra problem as well as a wrong sentence.
  for (const Case& c : cases) EXPECT_EQ(validate_command(json(c.command), "commands[0]"), c.problems) << c.command;

  // Without a path the messages start with the command's name, or with the sentence itself.
  EXPECT_EQ(validate_command(json(R"({"blade": {"at": null}})"), ""),
            Problems{"blade.at: expected a number, got null"});
  // A bare number fails before any command name is known, so with an empty path nothing precedes
  // the sentence.
  EXPECT_EQ(validate_command(json("3"), ""),
            Problems{R"(an edit command is an object with one key, the command name, like {"blade": {"at": 12.5}})"});
}

TEST(SchemaValidator, KeywordsOnHandMadeSchemas) {
  // Two closed objects, a list of types and a bare enum. An object with both "near" and "far" fits
  // none, because each closed form refuses the other's member. The enum has no required name or
  // type, so it is absent from the expected list of forms, yet it would still accept 7.
  const JSONValue alternatives = json(R"({"oneOf": [
      {"type": "object", "properties": {"near": {"type": "number"}}, "required": ["near"], "additionalProperties": false},
      {"type": "object", "properties": {"far": {"type": "string"}}, "required": ["far"], "additionalProperties": false},
      {"type": ["string", "null"]},
      {"enum": [7], "description": "a form without a name"}]})");
  // The minimum lies above the maximum on purpose, so that 5 breaks both bounds and shows that the
  // two are checked separately.
  const JSONValue closed = json(R"({"type": "object", "properties": {"name": {"type": "string"}, "size": {"type":
      "integer", "minimum": 10, "maximum": 2}}, "required": ["name", "size"], "additionalProperties": false})");
  struct Case {
    const char* name;
    bool patch;
    std::string_view value;
    // Refers to the schemas declared above rather than copying them, so those must stay alive for
    // as long as the table does.
    const JSONValue& schema;
    Problems problems;
  } cases[] = {
      {"first alternative", false, R"({"near": 1})", alternatives, {}},
      {"a later alternative", false, "null", alternatives, {}},
      {"one key held to its alternative", false, R"({"far": 2})", alternatives, {R"(p.far: expected a string, got 2)"}},
      {"no alternative",
       false,
       R"({"near": 1, "far": "x"})",
       alternatives,
       {R"(p: this object doesn't match any allowed form ({"near": ...}, {"far": ...}, a string or null))"}},
      {"no alternative for a number",
       false,
       "4",
       alternatives,
       {R"(p: 4 doesn't match any allowed form ({"near": ...}, {"far": ...}, a string or null))"}},
      {"crossed bounds give both",
       false,
       R"({"name": "n", "size": 5})",
       closed,
       {"p.size: 5 is below the minimum 10", "p.size: 5 is above the maximum 2"}},
      {"patch mode",
       true,
       R"({"name": null, "sise": 1})",
       closed,
       {R"(p: unknown field "sise" (did you mean "size"?). Allowed: name, size)"}},
      {"not in patch mode",
       false,
       R"({"name": null})",
       closed,
       {R"(p: missing "size")", "p.name: expected a string, got null"}},
  };
  // The fixed path "p" shows where the prefix ends: a problem of the object itself starts "p: ",
  // one of its member starts "p.size: ". In the patch row the null "name" passes and "size" isn't
  // called missing; just the unknown "sise" is reported.
  for (const Case& c : cases) {
    Problems problems;
    validate(c.patch, json(c.value), c.schema, "p", problems);
    EXPECT_EQ(problems, c.problems) << c.name;
  }

  // A schema that is no object, and a reference to nothing, accept anything.
  for (const std::string_view schema : {"true", "[1]", R"({"$ref": "#/$defs/Nowhere", "type": "string"})",
                                        R"({"x-vantle-patch": "Nowhere", "type": "string"})"}) {
    // A fresh list for every schema, because validate appends and would otherwise carry problems
    // over. The value is an object, so the "type": "string" in two of these schemas would be
    // reported if it were consulted.
    Problems problems;
    validate(false, json(R"({"a": 1})"), json(schema), "p", problems);
    EXPECT_EQ(problems, Problems{}) << schema;
  }
  // A reference resolves through the shared definitions.
  Problems problems;
  // "duration" is given and valid, leaving the text in "start" as the one problem. The message
  // carries the caller's path "r", not the name of the definition.
  validate(false, json(R"({"start": "x", "duration": 1})"), json(R"({"$ref": "#/$defs/TimeRange"})"), "r", problems);
  EXPECT_EQ(problems, Problems{R"(r.start: expected a number, got "x")"});
}

// Covers the public helpers on their own, including inputs that the command table doesn't reach,
// such as an empty type list and a type that is a number.
TEST(SchemaValidator, WordsForTypesAndValues) {
  struct Case {
    std::string_view type, described;
  } types[] = {
      {R"("null")", "null"},
      {R"("array")", "an array"},
      {R"("object")", "an object"},
      {R"("integer")", "a whole number"},
      {R"("boolean")", "true or false"},
      {R"("string")", "a string"},
      {R"("number")", "a number"},
      {R"(["number", 3, "null"])", "a number or null"},
      {"[]", ""},
      {"7", "a value"},
  };
  // In the mixed list the 3 is passed over, so the result joins two phrases. An empty list gives
  // empty text, while a type that is neither string nor list gives "a value".
  for (const Case& c : types) EXPECT_EQ(describe(json(c.type)), c.described) << c.type;

  struct Rendered {
    std::string_view value, text;
  } values[] = {
      {"null", "null"},
      {"true", "true"},
      {"-0.0", "0"},
      {"3.0", "3"},
      {"2.5", "2.5"},
      {"1e15", "1000000000000000.0"},
      {"999999999999999", "999999999999999"},
      {R"("a \"b\"")", R"("a "b"")"},
      {"[1]", "this array"},
      {"{}", "this object"},
  };
  // These rows fix the number format: negative zero loses its sign, 3.0 drops its fraction, and
  // the form changes between 999999999999999 and 1e15. The string row shows that inner quotes are
  // left unescaped.
  for (const Rendered& r : values) EXPECT_EQ(render(json(r.value)), r.text) << r.value;

  EXPECT_TRUE(matches_name(json("3"), "integer"));
  // A double this large has no fractional part, so rounding returns the same value and it counts
  // as whole.
  EXPECT_TRUE(matches_name(json("1e300"), "integer"));
  EXPECT_FALSE(matches_name(json("3.5"), "integer"));
  // "float" isn't one of the type names the function knows, so even a number doesn't match it.
  EXPECT_FALSE(matches_name(json("3"), "float"));
}

TEST(ClosestName, AtMostTwoEditsEarliestOnTies) {
  // The order matters, since equal distances are decided by position. "clipID" and "clipIDs"
  // differ by one letter, so inputs near both show that the smaller distance is preferred over the
  // earlier place.
  const std::vector<std::string> names = {"clipID", "clipIDs", "trackID", "at", "Émile"};
  struct Case {
    std::string_view name;
    // Empty when no name is within two edits. "xyz" needs three to become "at" and gets nothing,
    // while the empty name needs two insertions and just qualifies.
    std::optional<std::string> suggestion;
  } cases[] = {
      {"clipid", "clipID"},     // case does not count
      {"clipIDss", "clipIDs"},  // one away from clipIDs, two from clipID
      {"clpID", "clipID"},      // a tie would go to the earlier
      {"tracID", "trackID"},   {"a", "at"}, {"xyz", std::nullopt}, {"", "at"},
      {"ÉMILE", "Émile"},  // Unicode lower-casing, one scalar value per letter
      {"emile", "Émile"},
  };
  for (const Case& c : cases) EXPECT_EQ(closest(c.name, names), c.suggestion) << c.name;
  // Both candidates are one substitution away, "a" to "x" or "b" to "y", so the first in the list
  // is expected.
  EXPECT_EQ(closest("ab", std::vector<std::string>{"xb", "ay"}), "xb");
  // With no candidates the result is empty rather than a failure.
  EXPECT_EQ(closest("x", std::vector<std::string>{}), std::nullopt);
}

}  // namespace
}  // namespace corvelin::command_schema

/*
 * Checks creating a script, reading it from JSON, its display name and its word count. The
 * expected values are written out by hand, mostly in tables of cases, and the JSON reading test
 * compares whole scripts with ==, so a field filled in by mistake fails it too.
 */
#include "format/script/script.h"

#include <string>

#include <gtest/gtest.h>

#include "core/json/parse.h"

namespace corvelin::format {
namespace {

constexpr std::string_view kGuid = "0A1B2C3D-4E5F-4A7B-8C9D-0E1F2A3B4C5D";

// The parse result is unwrapped without a check, so the text must be well-formed JSON. The failure
// cases below are well-formed as well and fail in the decoding that follows.
Json json(std::string_view text) { return corvelin::parse(text).value(); }

TEST(ScriptSource, Words) {
  EXPECT_EQ(from_json<ScriptSource>(json(R"("local")")).value(), ScriptSource::local);
  EXPECT_EQ(from_json<ScriptSource>(json(R"("cameraHub")")).value(), ScriptSource::cameraHub);
  EXPECT_EQ(to_json(ScriptSource::cameraHub), Json(std::string("cameraHub")));
  // Words match by exact case, and the error quotes the value as it was given.
  EXPECT_EQ(from_json<ScriptSource>(json(R"("camerahub")")).error(),
            DecodeError::create("cannot initialize ScriptSource from invalid String value camerahub"));
  EXPECT_EQ(from_json<ScriptSource>(json("1")).error(), DecodeError::create("expected a string"));
}

TEST(Script, CreateMakesAFreshLocalScript) {
  const Script a = Script::create("Intro", {"one", "two"});
  EXPECT_EQ(a.friendly_name, "Intro");
  EXPECT_EQ(a.chapters, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(a.index, 0);
  EXPECT_EQ(a.source, ScriptSource::local);
  EXPECT_FALSE(a.created || a.modified || a.folder || a.camera_hub_guid);
  // Eight digits, a hyphen, four digits and another hyphen come first, so index 14 is the first
  // digit of the third group, which holds the version.
  EXPECT_EQ(a.id.text()[14], '4');  // version 4
  EXPECT_NE(Script::create("Intro", {}).id, a.id);
}

TEST(Script, FromJsonReadsTheRevaziZavShape) {
  // The GUID is in lower case here and in upper case in kGuid, and both must give the same id. The
  // last two keys must be ignored whatever their type.
  const Script s = Script::from_json(json(R"({"GUID": "0a1b2c3d-4e5f-4a7b-8c9d-0e1f2a3b4c5d",
      "friendlyName": "Intro_Take", "chapters": ["a", "b/c"], "index": -3,
      "storageRevision": "x", "createdAt": 5})"))
                       .value();
  EXPECT_EQ(s,
            (Script{.id = *Uuid::parse(kGuid), .friendly_name = "Intro_Take", .chapters = {"a", "b/c"}, .index = -3}));
}

TEST(Script, FromJsonFailures) {
  // Completes the object after a GUID, so that the GUID is the only thing that can fail.
  const std::string ok_rest = R"("friendlyName": "n", "chapters": [], "index": 1)";
  const struct {
    std::string text;
    std::vector<std::string> path;
    std::string message;
  } cases[] = {
      {"[]", {}, "expected an object"},
      {R"({"friendlyName": "n", "chapters": [], "index": 1})", {"GUID"}, "no value for key \"GUID\""},
      {R"({"GUID": "nope", )" + ok_rest + "}", {"GUID"}, "Attempted to decode UUID from invalid UUID string."},
      {R"({"GUID": null, )" + ok_rest + "}", {"GUID"}, "null for key \"GUID\""},
      {R"({"GUID": ")" + std::string(kGuid) + R"(", "friendlyName": "n", "chapters": []})",
       {"index"},
       "no value for key \"index\""},
      {R"({"GUID": ")" + std::string(kGuid) + R"(", "friendlyName": "n", "chapters": ["a", 2], "index": 1})",
       {"chapters", "[1]"},
       "expected a string"},
      {R"({"GUID": ")" + std::string(kGuid) + R"(", "friendlyName": "n", "chapters": [], "index": 1.5})",
       {"index"},
       "number does not fit in an integer"},
      // The first failing field in reading order is reported.
      {R"({"GUID": 1, "friendlyName": 2})", {"GUID"}, "expected a string"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Script::from_json(json(c.text)).error(), (DecodeError{c.path, c.message})) << c.text;
}

TEST(Script, DisplayName) {
  // Each underscore becomes its own space, so "__" gives two, and the bytes of other characters
  // stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"Intro_Take_2", "Intro Take 2"}, {"", ""}, {"__", "  "}, {"caf\xC3\xA9_x", "caf\xC3\xA9 x"}};
  for (const auto& [name, shown] : cases) {
    Script s = Script::create(name, {});
    EXPECT_EQ(s.display_name(), shown);
  }
}

TEST(Script, TotalWords) {
  // The first case counts 2 + 0 + 3 words over its chapters. Some literals are split because a hex
  // escape would otherwise take in a following letter such as "b" as another digit.
  const struct {
    std::vector<std::string> chapters;
    std::uint64_t words;
  } cases[] = {
      {{"two  words", "", " three\tmore\nwords "}, 5},
      {{"  \xE3\x80\x80 "}, 0},
      {{}, 0},
      {{"[cue: pause] Hello"}, 3},
      {{"a\xE2\x80\x8B"
        "b"},
       1},  // a zero width space joins
      {{"a\xC2\x85"
        "b\xE2\x80\xA9"
        "c\xE2\x80\xAF"
        "d"},
       4},                  // U+0085, U+2029, U+202F separate
      {{"\xFF\xFE x"}, 2},  // bad bytes are word characters
      {{"a\r\nb"}, 2},
  };
  for (const auto& c : cases) {
    Script s = Script::create("n", c.chapters);
    EXPECT_EQ(s.total_words(), c.words) << testing::PrintToString(c.chapters);
  }
}

}  // namespace
}  // namespace corvelin::format

#include "api/schema/command_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::command_json {
namespace {

JSONValue json(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  auto value = parsed ? JSONValue::from_json(*parsed) : Result<JSONValue, DecodeError>(JSONValue{});
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : JSONValue{};
}

std::string text_of(const JSONValue& value) { return to_compact(value.to_json()); }

TEST(CommandJson, NormalizeShorthand) {
  struct Case {
    const char* name;
    std::string_view command, normalized;
  } cases[] = {
      {"time text", R"({"blade":{"at":"1:02.5"}})", R"({"blade":{"at":62.5}})"},
      {"text that is no time", R"({"blade":{"at":"soon"}})", R"({"blade":{"at":"soon"}})"},
      {"range by its end", R"({"rippleDeleteRange":{"range":{"start":"0:12.4","end":"0:13.2"}}})",
       R"({"rippleDeleteRange":{"range":{"duration":0.7999999999999989,"start":12.4}}})"},
      {"range with a duration keeps its end", R"({"rippleDeleteRange":{"range":{"start":1,"end":3,"duration":1}}})",
       R"({"rippleDeleteRange":{"range":{"duration":1,"end":3,"start":1}}})"},
      {"range with only a start", R"({"holdFrame":{"range":{"start":1}}})", R"({"holdFrame":{"range":{"start":1}}})"},
      {"range of text that is no time", R"({"holdFrame":{"range":{"start":"x","end":2}}})",
       R"({"holdFrame":{"range":{"end":2,"start":"x"}}})"},
      {"ranges", R"({"cutRanges":{"ranges":[{"start":1,"end":2.5},{"start":4,"duration":1}]}})",
       R"({"cutRanges":{"ranges":[{"duration":1.5,"start":1},{"duration":1,"start":4}]}})"},
      {"cuts by marker", R"({"addSectionCards":{"cuts":{"mk_1":"0:41","mk_2":"x"}}})",
       R"({"addSectionCards":{"cuts":{"mk_1":41,"mk_2":"x"}}})"},
      {"passed through", R"({"x":{"metadata":{"start":"1:00"},"props":["1:00"],"params":{"at":"2"}}})",
       R"({"x":{"metadata":{"start":"1:00"},"params":{"at":"2"},"props":["1:00"]}})"},
      {"arrays under a time member", R"({"x":{"at":["1:00",2,"no"]}})", R"({"x":{"at":[60,2,"no"]}})"},
      {"not a time member", R"({"x":{"name":"1:00"}})", R"({"x":{"name":"1:00"}})"},
  };
  for (const Case& c : cases) {
    const JSONValue command = json(c.command);
    EXPECT_EQ(text_of(normalize(command)), c.normalized) << c.name;
    EXPECT_EQ(command, json(c.command)) << c.name;  // the input is left alone
  }
}

TEST(CommandJson, DecodeAll) {
  struct Case {
    const char* name;
    std::string_view command, path;
    std::vector<std::string> decoded;  // the commands as written back, or
    std::string error;                 // the badRequest message
  } cases[] = {
      {"time text", R"({"blade":{"at":"1:02.5"}})", "commands[0]", {R"({"blade":{"at":62.5}})"}, ""},
      {"cuts and ranges",
       R"({"cutRanges":{"ranges":[{"start":1,"end":2},{"start":"0:04","duration":1}]}})",
       "commands[1]",
       {R"({"cutRanges":{"ranges":[{"duration":1,"start":1},{"duration":1,"start":4}]}})"},
       ""},
      {"updateClip over three clips",
       R"({"updateClip":{"clipIDs":["a","b","c"],"patch":{"name":"n"}}})",
       "commands[0]",
       {R"({"updateClip":{"clipID":"a","patch":{"name":"n"}}})",
        R"({"updateClip":{"clipID":"b","patch":{"name":"n"}}})",
        R"({"updateClip":{"clipID":"c","patch":{"name":"n"}}})"},
       ""},
      {"updateClip of one clip",
       R"({"updateClip":{"clipID":"a","patch":{}}})",
       "",
       {R"({"updateClip":{"clipID":"a","patch":{}}})"},
       ""},
      {"updateClip with no clip",
       R"({"updateClip":{"patch":{}}})",
       "commands[0]",
       {},
       R"(commands[0].updateClip: missing "clipID" (or "clipIDs"))"},
      {"updateClip with no clip and no path",
       R"({"updateClip":{"patch":{}}})",
       "",
       {},
       R"(updateClip: missing "clipID" (or "clipIDs"))"},
      {"updateClip with both",
       R"({"updateClip":{"clipID":"a","clipIDs":["b"],"patch":{}}})",
       "commands[0]",
       {},
       "commands[0].updateClip: give clipID or clipIDs, not both"},
      {"updateClip with no clips listed",
       R"({"updateClip":{"clipIDs":[],"patch":{}}})",
       "commands[0]",
       {},
       "commands[0].updateClip.clipIDs: list at least one clip"},
      {"schema problems, first three",
       R"({"trim":{"clipID":1,"edge":2,"to":true,"ripple":"x","includeLinked":3}})",
       "commands[2]",
       {},
       "commands[2].trim.clipID: expected a string, got 1; commands[2].trim.edge: expected a string, got 2; "
       "commands[2].trim.includeLinked: expected true or false, got 3"},
      {"time text that is no time", R"({"blade":{"at":"soon"}})", "", {}, R"(blade.at: expected a number, got "soon")"},
      {"the core's reader refuses",
       R"({"moveTrack":{"trackID":"V1","index":1e300}})",
       "commands[4]",
       {},
       "commands[4].moveTrack.index: expected a number"},
      {"the core's reader refuses, no path",
       R"({"moveTrack":{"trackID":"V1","index":-1e300}})",
       "",
       {},
       "moveTrack.index: expected a number"},
      // The served TimeRange admits "end" beside "duration"; the core then reads the duration.
      {"range with a duration and an end",
       R"({"rippleDeleteRange":{"range":{"start":1,"end":3,"duration":1}}})",
       "commands[0]",
       {R"({"rippleDeleteRange":{"range":{"duration":1,"start":1}}})"},
       ""},
  };
  for (const Case& c : cases) {
    const auto decoded = decode_all(json(c.command), c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().message;
      std::vector<std::string> written;
      for (const EditCommand& command : *decoded) written.push_back(to_compact(JsonCodec<EditCommand>::write(command)));
      EXPECT_EQ(written, c.decoded) << c.name;
    } else {
      ASSERT_FALSE(decoded.has_value()) << c.name;
      EXPECT_EQ(decoded.error().code, "badRequest") << c.name;
      EXPECT_EQ(decoded.error().message, c.error) << c.name;
      EXPECT_EQ(decoded.error().revision, std::nullopt) << c.name;
    }
  }
}

}  // namespace
}  // namespace corvelin::command_json

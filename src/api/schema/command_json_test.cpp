/*
 * Tests normalisation and decoding with tables of JSON text, then ties the decoder to the served
 * schema. Table cases are parsed, run and written back as compact text, so each expectation is an
 * exact string. The last test derives a minimal command from every catalogue entry's schema and
 * requires both the validator and the decoder to take it, which exposes a schema and a reader that
 * have drifted apart.
 */
#include "api/schema/command_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/schema/command_schema.h"
#include "api/schema/schema_validator.h"
#include "core/json/parse.h"
#include "core/json/writer.h"

namespace corvelin::command_json {
namespace {

// Bad test input is recorded as a failure but does not stop the test: the helper goes on with a
// default value.
JSONValue json(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  auto value = parsed ? JSONValue::from_json(*parsed) : Result<JSONValue, DecodeError>(JSONValue{});
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : JSONValue{};
}

// Members come out in name order whatever order the input had, so expected texts must put
// "duration" before "start".
std::string text_of(const JSONValue& value) { return to_compact(value.to_json()); }

// The cases pair each rewrite with its near misses: text that is no time, a range that lacks an
// end, a range that already has a duration, and members that must pass untouched.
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
    // The comparison is exact to the last digit, which is why the range from 12.4 to 13.2 expects
    // 0.7999999999999989 and not 0.8.
    EXPECT_EQ(text_of(normalize(command)), c.normalized) << c.name;
    EXPECT_EQ(command, json(c.command)) << c.name;  // the input is left alone
  }
}

// A case lists either the commands it decodes to or the full error message. The case with five
// wrong members of "trim" expects just three problems, in name order (clipID, edge,
// includeLinked), although "to" and "ripple" come earlier in the input than includeLinked.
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
    // An empty error text marks a case that must succeed, so a failing case always needs its
    // message.
    if (c.error.empty()) {
      // ASSERT is needed here, as the loop below dereferences the result.
      ASSERT_TRUE(decoded.has_value()) << c.name << ": " << decoded.error().message;
      std::vector<std::string> written;
      // Writing the core's commands back shows what the core kept, not what was sent: a range with
      // both a duration and an end comes back without the end.
      for (const EditCommand& command : *decoded) written.push_back(to_compact(JsonCodec<EditCommand>::write(command)));
      EXPECT_EQ(written, c.decoded) << c.name;
    } else {
      ASSERT_FALSE(decoded.has_value()) << c.name;
      EXPECT_EQ(decoded.error().code, "badRequest") << c.name;
      EXPECT_EQ(decoded.error().message, c.error) << c.name;
      // Errors about a command's shape carry no revision.
      EXPECT_EQ(decoded.error().revision, std::nullopt) << c.name;
    }
  }
}

// The smallest value a schema accepts: only required members, the first alternative, the first word of an
// enumeration, the lower bound of a number (else 0), empty texts, null where anything goes, and lists empty or,
// with `one_item`, holding one smallest item (so that what lists hold is tried too).
JSONValue smallest_accepted(const JSONValue& schema, bool one_item) {
  const JSONObject* keywords = schema.as_object();
  // A schema that is not an object holds no keywords to follow, so null stands for it.
  if (keywords == nullptr) return JSONValue{};
  const auto member = [&](std::string_view key) { return keywords->find(key); };
  if (const JSONValue* ref = member("$ref"); ref && ref->as_string()) {
    // The reference must start with "#/$defs/", whose eight characters are cut off to leave the
    // bare name.
    const std::string name = ref->as_string()->substr(std::string_view("#/$defs/").size());
    const JSONValue* target = command_schema::definitions().find(name);
    // A name may belong to either table, and the definitions are tried first.
    if (target == nullptr) target = command_schema::patch_models().find(name);
    EXPECT_NE(target, nullptr) << name;
    // The expectation above only records the failure, so this return keeps the null pointer from
    // being used below.
    if (target == nullptr) return JSONValue{};
    // Alternatives beside the reference ask for members of the definition.
    const JSONValue* beside = member("anyOf");
    if (beside == nullptr || !beside->as_array() || beside->as_array()->empty())
      return smallest_accepted(*target, one_item);
    // The definition is copied before its required list grows, so the shared schema stays as
    // served. If the definition requires "start" and the first alternative asks for "duration",
    // the copy requires both.
    JSONValue merged = *target;
    JSONArray required;
    if (const JSONValue* own = target->as_object()->find("required")) required = *own->as_array();
    // This step relies on the first alternative being an object with a "required" list, since
    // neither is checked.
    for (const JSONValue& key : *beside->as_array()->front().as_object()->find("required")->as_array())
      required.push_back(key);
    merged.as_object()->set("required", JSONValue(std::move(required)));
    return smallest_accepted(merged, one_item);
  }
  // A patch may leave out every field, so an empty object is its smallest value.
  if (member("x-vantle-patch")) return JSONValue(JSONObject{});
  // This must come before the type is looked at, because the empty string built for "string" need
  // not be one of the listed words.
  if (const JSONValue* allowed = member("enum"); allowed && allowed->as_array() && !allowed->as_array()->empty())
    return allowed->as_array()->front();
  const JSONValue* alternatives = member("oneOf") ? member("oneOf") : member("anyOf");
  const JSONValue* type = member("type");
  // Without a type beside them, the alternatives are whole schemas and the first one decides the
  // value. With a type, they only add required members, which is handled at the end of the object
  // branch.
  if (alternatives && alternatives->as_array() && !alternatives->as_array()->empty() && !type)
    return smallest_accepted(alternatives->as_array()->front(), one_item);
  std::string name;
  if (type && type->as_string()) name = *type->as_string();
  // Where several types are allowed, the first listed is used, so ["number","null"] would give a
  // number.
  if (type && type->as_array() && !type->as_array()->empty() && type->as_array()->front().as_string())
    name = *type->as_array()->front().as_string();
  if (name == "string") return JSONValue(std::string());
  if (name == "boolean") return JSONValue(false);
  if (name == "array") {
    const JSONValue* items = member("items");
    // An empty list says nothing about its elements, so the one_item run is what puts the item
    // schema to the test.
    if (!one_item || items == nullptr) return JSONValue(JSONArray{});
    return JSONValue(JSONArray{smallest_accepted(*items, one_item)});
  }
  if (name == "number" || name == "integer") {
    // A minimum of 1 gives 1. With no minimum, a maximum of -1 gives -1, since 0 would lie above
    // it, and in the remaining cases 0 fits.
    if (const JSONValue* minimum = member("minimum"); minimum && minimum->as_number()) return *minimum;
    if (const JSONValue* maximum = member("maximum"); maximum && maximum->as_number() && *maximum->as_number() < 0)
      return *maximum;
    return JSONValue(0.0);
  }
  // A missing or unrecognised type name also ends here and yields null.
  if (name != "object") return JSONValue{};
  JSONObject object;
  const JSONValue* properties = member("properties");
  // Adds each listed member with the smallest value its property schema accepts, or null if the
  // property has no schema. A missing list adds nothing, so the callers need not check for one.
  const auto require = [&](const JSONValue* list) {
    if (list == nullptr || list->as_array() == nullptr) return;
    for (const JSONValue& key : *list->as_array()) {
      const JSONValue* property = properties && properties->as_object() && key.as_string()
                                      ? properties->as_object()->find(*key.as_string())
                                      : nullptr;
      if (key.as_string())
        object.set(*key.as_string(), property ? smallest_accepted(*property, one_item) : JSONValue{});
    }
  };
  // Optional members are never added, so the command tests the least an agent may send.
  require(member("required"));
  // Members that one of several alternatives asks for: those of the first.
  if (alternatives && alternatives->as_array() && !alternatives->as_array()->empty())
    if (const JSONObject* first = alternatives->as_array()->front().as_object()) require(first->find("required"));
  return JSONValue(std::move(object));
}

// Agents write commands from the served schema: whatever shape it accepts, the decoder reads. A command may then
// fail on the project it meets (no such clip), never on its shape.
TEST(CommandJson, EveryCommandTheSchemaAcceptsDecodes) {
  // Each entry is tried twice, first with empty lists and then with one item in each list.
  for (const command_schema::Entry& entry : command_schema::entries())
    for (const bool one_item : {false, true}) {
      const std::string name(raw(entry.case_));
      JSONObject command;
      command.set(name, smallest_accepted(entry.schema, one_item));
      const JSONValue body(std::move(command));
      // The trace prints the generated command with any failure, as the body appears nowhere in
      // the source.
      SCOPED_TRACE(text_of(body));
      // Validating the body first separates two causes: a failure here means smallest_accepted
      // built something the schema refuses, while a failure only below means the decoder refuses
      // what the schema accepts.
      EXPECT_EQ(command_schema::validate_command(body, ""), std::vector<std::string>{}) << "the test's own body";
      const auto decoded = decode_all(body, "");
      EXPECT_TRUE(decoded.has_value()) << decoded.error().message;
    }
}

}  // namespace
}  // namespace corvelin::command_json

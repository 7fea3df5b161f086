/*
 * Turns builder calls into JSON Schema objects. Each S function fills a JSONObject with its own
 * keywords, then most pass it through with_description, which adds the text only when there is
 * some; ref_, requiring and also_any_of take no description, and patch writes its own. Arguments
 * are taken by value and moved into the result, so nested schemas are handed on without keeping
 * ties to the caller. The free functions below combine property sets, read string lists and write
 * numbers.
 */
#include "api/schema/schema_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/json/number_text.h"

namespace corvelin::command_schema {

namespace {

constexpr std::string_view kPatchSentence = "JSON merge patch: only the fields you send change, null removes one.";

// An empty text counts as none, so callers can pass one on without checking it first.
void describe(JSONObject& schema, Description description) {
  if (description && !description->empty()) schema.set("description", std::move(*description));
}

JSONValue with_description(JSONObject schema, Description description) {
  describe(schema, std::move(description));
  return JSONValue(std::move(schema));
}

JSONValue names_array(std::vector<std::string> names) {
  JSONArray out;
  out.reserve(names.size());
  for (std::string& name : names) out.emplace_back(std::move(name));
  return JSONValue(std::move(out));
}

}  // namespace

JSONValue S::typed(std::string type, Description description) {
  JSONObject schema;
  schema.set("type", std::move(type));
  return with_description(std::move(schema), std::move(description));
}

// Tests whether a bound is present, not its value, so a minimum of 0 is still written.
JSONValue S::number(Description description, std::optional<double> minimum, std::optional<double> maximum) {
  JSONObject schema;
  schema.set("type", "number");
  if (minimum) schema.set("minimum", *minimum);
  if (maximum) schema.set("maximum", *maximum);
  return with_description(std::move(schema), std::move(description));
}

JSONValue S::enumeration(std::vector<std::string> names, Description description) {
  JSONObject schema;
  schema.set("type", "string");
  schema.set("enum", names_array(std::move(names)));
  return with_description(std::move(schema), std::move(description));
}

JSONValue S::ids(std::string description) { return array(typed("string"), std::move(description)); }

JSONValue S::array(JSONValue items, Description description) {
  JSONObject schema;
  schema.set("type", "array");
  schema.set("items", std::move(items));
  return with_description(std::move(schema), std::move(description));
}

JSONValue S::map(JSONValue values, Description description) {
  JSONObject schema;
  schema.set("type", "object");
  schema.set("additionalProperties", std::move(values));
  return with_description(std::move(schema), std::move(description));
}

// An empty required list is dropped, but "properties" is written even when empty. Closed::no adds
// no keyword, which in JSON Schema already means that other members are allowed.
JSONValue S::object(Properties properties, std::vector<std::string> required, Description description, Closed closed) {
  JSONObject schema;
  schema.set("type", "object");
  schema.set("properties", JSONObject::from_members(std::move(properties)));
  if (!required.empty()) schema.set("required", names_array(std::move(required)));
  if (closed == Closed::yes) schema.set("additionalProperties", false);
  return with_description(std::move(schema), std::move(description));
}

JSONValue S::ref_(std::string_view name) {
  JSONObject schema;
  schema.set("$ref", "#/$defs/" + std::string(name));
  return JSONValue(std::move(schema));
}

JSONValue S::any_of(JSONArray schemas, Description description) {
  JSONObject schema;
  schema.set("anyOf", std::move(schemas));
  return with_description(std::move(schema), std::move(description));
}

// Works on its own copy of the schema. A value that is no object comes back unchanged and the
// alternatives are dropped.
JSONValue S::also_any_of(JSONValue schema, JSONArray alternatives) {
  if (JSONObject* object = schema.as_object()) object->set("anyOf", std::move(alternatives));
  return schema;
}

JSONValue S::requiring(std::vector<std::string> names) {
  JSONObject schema;
  schema.set("required", names_array(std::move(names)));
  return JSONValue(std::move(schema));
}

JSONValue S::one_of(JSONArray schemas, Description description) {
  JSONObject schema;
  schema.set("oneOf", std::move(schemas));
  return with_description(std::move(schema), std::move(description));
}

JSONValue S::patch(std::string model, std::string description) {
  JSONObject schema;
  schema.set("type", "object");
  schema.set("x-vantle-patch", std::move(model));
  // The space goes in only after caller text: "Fields: name." is followed by " JSON merge patch:
  // ...", while an empty description yields the fixed sentence alone, with no leading blank.
  if (!description.empty()) description += ' ';
  description += kPatchSentence;
  schema.set("description", std::move(description));
  return JSONValue(std::move(schema));
}

// The extra text follows after one space, so "Created if missing." gives "Track ID or name, like
// Music. Created if missing."
JSONValue S::track(Description extra) {
  std::string description = "Track ID or name, like Music.";
  if (extra && !extra->empty()) description += ' ' + *extra;
  return typed("string", std::move(description));
}

JSONValue seconds() { return S::number("Seconds."); }

JSONValue one_key(std::string key, JSONValue schema, Description description) {
  // Copies the key before the next statement moves it into the property; taking it afterwards
  // could leave the required name empty.
  std::vector<std::string> required{key};
  return S::object({{std::move(key), std::move(schema)}}, std::move(required), std::move(description), Closed::yes);
}

// The search also covers members already added from the second set, so if that set repeats a key
// its first entry stays. With {a, b} and {b, c} the result is a, b, c, with b from the first set.
Properties merging(Properties first, Properties second) {
  for (JSONMember& m : second)
    if (std::none_of(first.begin(), first.end(), [&](const JSONMember& f) { return f.key == m.key; }))
      first.push_back(std::move(m));
  return first;
}

std::vector<std::string> string_items(const JSONValue& array) {
  std::vector<std::string> out;
  if (const JSONArray* items = array.as_array())
    for (const JSONValue& item : *items)
      if (const std::string* s = item.as_string()) out.push_back(*s);
  return out;
}

}  // namespace corvelin::command_schema

namespace corvelin::command_schema_number {

// 3.0 equals its rounding and gives "3"; 0.05 rounds to 0, so it takes the second path. The limit
// is strict: 1e15 itself is whole but goes to message_number_text and comes out as
// "1000000000000000.0". NaN and the infinities also take that path.
std::string text(double x) {
  if (std::isfinite(x) && x == std::round(x) && std::fabs(x) < 1e15) return plain_number_text(x);
  return message_number_text(x);
}

}  // namespace corvelin::command_schema_number

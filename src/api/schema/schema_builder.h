#pragma once
// The vocabulary every schema of the edit batch document is written in. The document keeps to a small
// keyword set that the command validator honours in full: no defaults (they are stated in descriptions),
// only "minimum" and "maximum" bounds. A member a builder is not given is left out: no empty
// "description", no empty "required", no "additionalProperties" true.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json_value.h"

namespace corvelin::command_schema {

// A schema's "description": absent (or empty) leaves the member out.
using Description = std::optional<std::string>;
// An object schema's members, in any order (the value sorts them by key).
using Properties = std::vector<JSONMember>;
// Whether an object schema admits members beyond its properties.
enum class Closed : bool { no, yes };

struct S {
  // {"type", "description"}.
  static JSONValue typed(std::string type, Description description = std::nullopt);
  // {"type": "number", "description", "minimum", "maximum"}, each bound only when given.
  static JSONValue number(Description description = std::nullopt, std::optional<double> minimum = std::nullopt,
                          std::optional<double> maximum = std::nullopt);
  // A string that must be one of the names, listed in the given order.
  static JSONValue enumeration(std::vector<std::string> names, Description description = std::nullopt);
  // An array of strings.
  static JSONValue ids(std::string description);
  static JSONValue array(JSONValue items, Description description = std::nullopt);
  // An object with any keys whose every value matches `values`.
  static JSONValue map(JSONValue values, Description description = std::nullopt);
  // {"type": "object", "properties", "required" (when any), "additionalProperties": false (when closed),
  // "description"}.
  static JSONValue object(Properties properties, std::vector<std::string> required, Description description,
                          Closed closed);
  // {"$ref": "#/$defs/{name}"} and nothing else.
  static JSONValue ref_(std::string_view name);
  static JSONValue any_of(JSONArray schemas, Description description = std::nullopt);
  // `schema` with "anyOf" beside its own keywords: the value must also match one of `alternatives`. So an
  // object says which of several members it needs, such as {"required": ["duration"]} or {"required": ["end"]}.
  static JSONValue also_any_of(JSONValue schema, JSONArray alternatives);
  // {"required": names}: an alternative that asks only for members.
  static JSONValue requiring(std::vector<std::string> names);
  static JSONValue one_of(JSONArray schemas, Description description = std::nullopt);
  // A merge patch of the model `model` (a definition or a patch model), which only the validator
  // expands: {"type": "object", "description", "x-vantle-patch": model}.
  static JSONValue patch(std::string model, std::string description);
  // A track reference: "Track ID or name, like Music.", then the extra text.
  static JSONValue track(Description extra = std::nullopt);
};

// A number described as "Seconds.".
JSONValue seconds();

// A closed object whose one member `key` is required: an alternative of a one-key union.
JSONValue one_key(std::string key, JSONValue schema, Description description = std::nullopt);

// A literal list of enumeration names as owned texts, in order: into_names({"left", "center", "right"}).
template <std::size_t N>
std::vector<std::string> into_names(const std::string_view (&names)[N]) {
  return std::vector<std::string>(std::begin(names), std::end(names));
}

// Every word of a core enumeration, in declaration order: the schema lists exactly what the decoder reads.
template <WordEnum E>
std::vector<std::string> enum_names() {
  std::vector<std::string> out;
  out.reserve(EnumWords<E>::words.size());
  for (const auto& entry : EnumWords<E>::words) out.emplace_back(entry.word);
  return out;
}

// The two property sets as one: each member of `second` whose key `first` lacks joins `first`; where both
// have a key, the first set's schema stays.
Properties merging(Properties first, Properties second);

// The string items of an array value, in order; other items (and a value that is no array) give none.
std::vector<std::string> string_items(const JSONValue& array);

}  // namespace corvelin::command_schema

namespace corvelin::command_schema_number {

// A number as the validator's messages write it: a whole number below 10^15 in magnitude as an integer
// ("3", "-12", "0" for -0), any other the way descriptions write numbers ("0.05", "1000000000000000.0",
// "nan").
std::string text(double x);

}  // namespace corvelin::command_schema_number

#pragma once
// The check of an edit command against the served edit batch schema, before the core reads it. It honours the
// keywords the schema is written in ("$ref", the patch marker "x-vantle-patch", "oneOf"/"anyOf", "type", "enum",
// "minimum", "maximum", "items", "properties", "additionalProperties", "required") and collects every problem as
// one sentence that starts with the JSON path of the value it is about ("commands[2].blade.at: ...").

#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_value.h"

namespace corvelin::command_schema {

// The problems of one command ({"blade": {...}}) at `path` (such as "commands[2]", or empty); none when valid.
std::vector<std::string> validate_command(const JSONValue& command, std::string_view path);

// Appends the problems of `value` under `schema` to `errors`. In patch mode a null passes anywhere and
// nothing is required.
void validate(bool patch, const JSONValue& value, const JSONValue& schema, const std::string& path,
              std::vector<std::string>& errors);

// Whether the value is of the named JSON Schema type; "integer" takes any whole number.
bool matches_name(const JSONValue& value, std::string_view type);
// What a "type" member asks for, in words: "a string", "a number or null", or "a value".
std::string describe(const JSONValue& type);
// One type name in words: "an array", "a whole number", "true or false", "a string".
std::string article(std::string_view type);
// A value as messages quote it: numbers as integers where whole, strings between quotes (not escaped),
// "this array", "this object".
std::string render(const JSONValue& value);

}  // namespace corvelin::command_schema

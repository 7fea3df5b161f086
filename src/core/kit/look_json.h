#pragma once
// Lenient member lookup over dynamic JSON values, for readers of documents that this system did not
// write: a missing member, a null and a member of the wrong kind all read as "nothing there".

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json_value.h"

namespace corvelin::look_json {

// The member under `key`, or null when the value is not an object, has no such member or holds null there.
const JSONValue* look_field(const JSONValue& value, std::string_view key);

// The member as a number, a bool or a text; none when look_field finds nothing or the kind differs.
std::optional<double> look_number(const JSONValue& value, std::string_view key);
std::optional<bool> look_bool(const JSONValue& value, std::string_view key);
const std::string* look_string(const JSONValue& value, std::string_view key);

}  // namespace corvelin::look_json

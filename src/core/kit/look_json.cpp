/*
 * look_field does the lookup and drops nulls and non-objects, and the typed readers build on it,
 * adding a check of the member's kind.
 */
#include "core/kit/look_json.h"

namespace corvelin::look_json {

const JSONValue* look_field(const JSONValue& value, std::string_view key) {
  const JSONObject* object = value.as_object();
  if (!object) return nullptr;
  const JSONValue* member = object->find(key);
  if (!member || member->is_null()) return nullptr;
  return member;
}

std::optional<double> look_number(const JSONValue& value, std::string_view key) {
  const JSONValue* member = look_field(value, key);
  if (const double* d = member ? member->as_number() : nullptr) return *d;
  return std::nullopt;
}

std::optional<bool> look_bool(const JSONValue& value, std::string_view key) {
  const JSONValue* member = look_field(value, key);
  if (const bool* b = member ? member->as_bool() : nullptr) return *b;
  return std::nullopt;
}

// Unlike the number and the bool, the text is not copied: the pointer leads into `value` and must
// not outlive it.
const std::string* look_string(const JSONValue& value, std::string_view key) {
  const JSONValue* member = look_field(value, key);
  return member ? member->as_string() : nullptr;
}

}  // namespace corvelin::look_json

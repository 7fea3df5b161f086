/*
 * Converts the arguments to a JSONValue for the schema validator to check; if the conversion
 * fails, its error is the only problem returned.
 */
#include "cli/mcp/arguments_check.h"

#include "api/schema/schema_validator.h"

namespace corvelin::mcp {

std::vector<std::string> argument_problems(const Object& arguments, const JSONValue& schema) {
  auto value = JSONValue::from_json(Json(arguments));
  if (!value) return {value.error().to_string()};
  std::vector<std::string> problems;
  command_schema::validate(false, *value, schema, "", problems);
  return problems;
}

}  // namespace corvelin::mcp

#pragma once
// A tool's arguments checked against its input schema before anything is sent, so an agent learns which
// field is wrong in words that start with the field's name.

#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/json/json_value.h"

namespace corvelin::mcp {

// The problems, one sentence each; none when the arguments fit.
std::vector<std::string> argument_problems(const Object& arguments, const JSONValue& schema);

}  // namespace corvelin::mcp

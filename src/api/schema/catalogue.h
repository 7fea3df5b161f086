#pragma once
// The command catalogue: for each edit command the API accepts, the text agents read and the schema of
// its argument object.

#include <string>
#include <vector>

#include "api/schema/command_case.h"
#include "core/json/json_value.h"

namespace corvelin::command_schema {

struct Entry {
  CommandCase case_;
  std::string description;
  JSONValue schema;  // the argument object
};

// The entries, in CommandCase order. Built through entries() only.
std::vector<Entry> make_entries();

}  // namespace corvelin::command_schema

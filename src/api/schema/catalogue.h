#pragma once
// The command catalogue: for each edit command the API accepts, the text agents read and the schema of
// its argument object.

#include <string>
#include <vector>

#include "api/schema/command_case.h"
#include "api/schema/schema_builder.h"
#include "core/json/json_value.h"

namespace corvelin::command_schema {

struct Entry {
  CommandCase case_;
  std::string description;
  JSONValue schema;  // the argument object
};

// The entries, in CommandCase order. Built through entries() only.
std::vector<Entry> make_entries();

// A command's entry: its argument object holds `fields`, requires `required` (in that order), has no
// description and admits nothing else.
Entry command(CommandCase c, std::string description, Properties fields, std::vector<std::string> required = {});

}  // namespace corvelin::command_schema

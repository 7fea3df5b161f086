#pragma once
// The catalogue's project, track and media commands (positions 0 to 10).

#include <vector>

#include "api/schema/catalogue.h"

namespace corvelin::command_schema {

// Appends the entries, in catalogue order, after those before them.
void add_project_entries(std::vector<Entry>& entries);

}  // namespace corvelin::command_schema

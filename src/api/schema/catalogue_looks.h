#pragma once
// The catalogue's layout, caption, format, transition, effect, marker and production commands (positions 35 to 55).

#include <vector>

#include "api/schema/catalogue.h"

namespace corvelin::command_schema {

// Appends the entries, in catalogue order, after those before them.
void add_look_entries(std::vector<Entry>& entries);

}  // namespace corvelin::command_schema

#pragma once
// The catalogue's clip, time, template and section card commands (positions 11 to 34).

#include <vector>

#include "api/schema/catalogue.h"

namespace corvelin::command_schema {

// Appends the entries, in catalogue order, after those before them.
void add_clip_entries(std::vector<Entry>& entries);

}  // namespace corvelin::command_schema

#pragma once
// The catalogue's canvas, layout region, zoom, pointer, reframing and scene commands (positions 56 to 75).

#include <vector>

#include "api/schema/catalogue.h"

namespace corvelin::command_schema {

// Appends the entries, in catalogue order, after those before them.
void add_canvas_entries(std::vector<Entry>& entries);

}  // namespace corvelin::command_schema

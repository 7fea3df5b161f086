/*
 * Builds the catalogue by letting four group functions append to one vector in turn; the order of
 * these calls, not a sort, gives each command its position.
 */
#include "api/schema/catalogue.h"

#include <utility>

#include "api/schema/catalogue_canvas.h"
#include "api/schema/catalogue_clips.h"
#include "api/schema/catalogue_looks.h"
#include "api/schema/catalogue_project.h"

namespace corvelin::command_schema {

Entry command(CommandCase c, std::string description, Properties fields, std::vector<std::string> required) {
  return Entry{c, std::move(description), S::object(std::move(fields), std::move(required), std::nullopt, Closed::yes)};
}

std::vector<Entry> make_entries() {
  std::vector<Entry> entries;
  // Reserving the full count up front spares the appends from reallocating.
  entries.reserve(kCommandCaseCount);
  add_project_entries(entries);  // 0-10
  add_clip_entries(entries);     // 11-34
  add_look_entries(entries);     // 35-55
  add_canvas_entries(entries);   // 56-75
  return entries;
}

}  // namespace corvelin::command_schema

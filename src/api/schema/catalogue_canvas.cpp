#include "api/schema/catalogue_canvas.h"

namespace corvelin::command_schema {

// Not written yet: until they are, the document offers no alternative for these commands.
void add_canvas_entries(std::vector<Entry>&) {}

}  // namespace corvelin::command_schema

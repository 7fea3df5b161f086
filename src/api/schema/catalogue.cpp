#include "api/schema/catalogue.h"

namespace corvelin::command_schema {

// The commands' entries join this list as their blocks are written; until then the document offers no
// command alternative for them.
std::vector<Entry> make_entries() { return {}; }

}  // namespace corvelin::command_schema

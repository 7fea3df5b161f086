#include "app/record/rack_sections.h"

#include <functional>
#include <set>
#include <string>

namespace corvelin::app::record {
namespace rack_sections_parts {

// One lasting copy of each title ever flipped: a handful of section titles, never removed, and a set's
// elements do not move, so the room's views of them stay good. Main thread only, like the room itself.
std::string_view lasting(std::string_view title) {
  static std::set<std::string, std::less<>> titles;
  auto found = titles.find(title);
  if (found == titles.end()) found = titles.emplace(title).first;
  return *found;
}

}  // namespace rack_sections_parts

bool section_open(const RecRoomUi& room, std::string_view title, bool open_by_default) {
  return open_by_default != room.toggled_sections.contains(title);
}

void flip_section(RecRoomUi& room, std::string_view title) {
  const auto found = room.toggled_sections.find(title);
  if (found != room.toggled_sections.end()) {
    room.toggled_sections.erase(found);
  } else {
    room.toggled_sections.insert(rack_sections_parts::lasting(title));
  }
}

}  // namespace corvelin::app::record

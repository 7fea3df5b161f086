#pragma once
// What a Library item dragged towards the timeline carries (its id and title), and where a drop on the
// timeline's lanes lands.

#include <optional>
#include <string>

#include "app/library_tabs/place.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::timeline {
class Timeline;
}

namespace corvelin::app::library_view {

struct LibraryDrag {
  std::string id;
  std::string title;
};

// The small box that follows the pointer while an item is dragged: its title.
ui::AnyElement drag_ghost(const LibraryDrag& drag);

// Where a point of the lanes surface (relative to its top left) lands on the lanes the timeline shows: the
// lane's track at the time under it, never before 0, laid over what is there; none off every lane.
std::optional<library_tabs::place::DropSpot> landing_at(const timeline::Timeline& timeline, double x, double y);

}  // namespace corvelin::app::library_view

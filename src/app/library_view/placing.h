#pragma once
// What a Library item dragged towards the timeline carries: its id and title.

#include <string>

namespace corvelin::app::library_view {

struct LibraryDrag {
  std::string id;
  std::string title;
};

}  // namespace corvelin::app::library_view

#pragma once
// What the Library's drops reach: files from the file manager dropped on the panel are imported, and an item
// dragged out of the Library onto the timeline panel is placed where it was let go.

#include "app/library_view/library_host.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::library_view {

// The panel's content, taking files dropped on it from outside and handing them to the Library's import.
ui::Div accept_file_drop(ui::Div content, LibraryReach reach);

}  // namespace corvelin::app::library_view

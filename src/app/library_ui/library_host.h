#pragma once
// What the Library needs of the editor that holds it, made by the editor for one update. Beside the common
// part (the app, the redraw, the reach back) it asks only for what the Library's own state can't answer.

#include "app/controls/view_reach.h"

namespace corvelin::app::library_view {

class LibraryView;

class LibraryHost;

// What the Library's listeners and background tasks keep to reach the view later.
using LibraryReach = controls::ViewReach<LibraryView, LibraryHost>;

class LibraryHost : public controls::ViewHost<LibraryView, LibraryHost> {};

}  // namespace corvelin::app::library_view

#pragma once
// The Library's background work: a task made with the view's reach, so that its answer lands in a fresh
// update of the editor and a gone editor drops it.

#include <utility>

#include "app/library_view/library_host.h"
#include "ui/core/app.h"

namespace corvelin::app::library_view {

// Spawns the task `make(reach, app)` returns on the foreground executor, as an entity's context does; the
// task lands its answer through the reach, which drops it once the holder is gone.
template <class F>
void spawn(LibraryHost& host, F make) {
  host.app()
      .foreground()
      .spawn([make = std::move(make), reach = host.reach(), app = &host.app()]() mutable { return make(reach, *app); })
      .detach();
}

}  // namespace corvelin::app::library_view

/*
 * Guards access to an entity's value and lets it go once its last strong handle is dropped. Each
 * successful `begin_update` must be matched by one `end_update`, because it marks the cell as lent
 * and raises the app's update depth.
 */
#include "ui/core/entity.h"

#include <cassert>

#include "ui/core/app.h"

namespace corvelin::ui {

std::string_view message(EntityError error) {
  switch (error) {
    case EntityError::released: return "entity released";
    case EntityError::busy: return "entity already being updated";
  }
  return "entity released";
}

namespace detail {

Result<void, EntityError> begin_update(EntityCell& cell) {
  App* app = cell.link->app;
  // Debug builds stop at the assert; with asserts disabled the caller gets `busy` and the value
  // stays untouched.
  if (cell.updating) {
    assert(!"an entity was updated while it was already being updated");
    return unexpected(EntityError::busy);
  }
  if (!app || !cell.alive) return unexpected(EntityError::released);
  assert(app->dispatcher().is_main_thread() && "entities are updated on the main thread");
  cell.updating = true;
  ++app->update_depth_;
  return {};
}

void end_update(EntityCell& cell) {
  cell.updating = false;
  cell.link->app.load()->leave_update(cell);
}

void last_strong_dropped(const std::shared_ptr<EntityCell>& cell) {
  App* app = cell->link->app;
  if (!app) return;
  if (!app->dispatcher().is_main_thread()) {
    app->dispatcher().dispatch_on_main_thread([cell] {
      // By the time this runs the app may have ended or the count may have changed, so both are
      // read again. The captured pointer keeps the cell itself alive until then.
      if (App* app = cell->link->app; app && cell->strong.load(std::memory_order_acquire) == 0) app->release(*cell);
    });
    return;
  }
  // An entity dropped during its own update goes when the update ends.
  if (!cell->updating) app->release(*cell);
}

}  // namespace detail
}  // namespace corvelin::ui

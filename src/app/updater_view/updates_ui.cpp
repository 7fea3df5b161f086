#include "app/updater_view/updates_ui.h"

#include "app/shell/model/updater.h"

namespace corvelin::app::updater_view {

void start(UpdatesUi& updates) {
  // This system never has an updater to start (the package manager updates the application), so the
  // build's reason is all there is to say.
  const auto readiness = updater::native::read_readiness();
  if (!readiness.ready()) updates.words = readiness.reason;
}

}  // namespace corvelin::app::updater_view

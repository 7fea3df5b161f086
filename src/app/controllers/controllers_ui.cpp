#include "app/controllers/controllers_ui.h"

namespace corvelin::app::controllers {

void listen(ControllersUi&, const Settings&) {}

void tick(ControllersUi&) {}

}  // namespace corvelin::app::controllers

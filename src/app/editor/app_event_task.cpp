#include "app/editor/app_event_task.h"

namespace corvelin::app::editor {

void start_app_event_task(ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor

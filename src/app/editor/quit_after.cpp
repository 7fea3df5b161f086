/*
 * Runs a detached task that awaits a background timer and logs before calling quit, so the message
 * is written ahead of the quit observers' own.
 */
#include "app/editor/quit_after.h"

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/log/log.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {

void start_quit_after(ui::App& app, double seconds) {
  app.spawn([seconds](ui::App& app) -> ui::Task<void> {
       co_await app.background().timer(ui::Delay::from_seconds(seconds));
       log::diagnostic(fmt::format("quitting after {} s", display_double_text(seconds)));
       app.quit();
     })
      .detach();
}

}  // namespace corvelin::app::editor

/*
 * Does the editor's last work when the application quits. Each install function wraps a quit
 * function in a subscription and stores it in the editor's quit_hooks, which keeps it registered.
 * The work functions take the editor directly, so they can also be called without a quit.
 */
#include "app/editor/quit_hooks.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "app/editor/editor.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/widgets/drag_drop.h"

namespace corvelin::app::editor {
namespace {

// The work is finished by the time the callback returns, so it hands back a task that is already
// complete.
template <class Work>
ui::Subscription quit_hook(ui::Context<Editor>& cx, Work work) {
  return cx.on_app_quit([work = std::move(work)](Editor& editor, ui::Context<Editor>&) {
    work(editor);
    return ui::Task<void>::ready();
  });
}

bool drag_in_progress(Editor& editor) {
  ui::Window* window = editor.window.get();
  // Without a window there can be no drag, so the widths are then saved.
  return window && ui::has_active_drag(*window);
}

}  // namespace

double saved_agent_width(double width) {
  // Comes before the clamp, which would pass NaN through; infinities also give 340, not a limit.
  if (!std::isfinite(width)) return 340;
  return std::round(std::clamp(width, 300.0, 560.0));
}

void quit_cloud_link_and_project(Editor& editor) {
  editor.cloud_link.ui.quit();
  editor.close_project();
}

void quit_take(Editor& editor) {
  // Taken out of the editor first, so the editor no longer holds a recorder while the stop runs,
  // with 20 seconds as its limit.
  if (auto recorder = std::move(editor.record.recorder)) {
    log::diagnostic("quitting mid-take: stopping it first");
    (void)recorder->stop(std::chrono::seconds(20));
  }
  if (auto activity = std::exchange(editor.record.keep_awake, std::nullopt)) {
    activity.reset();
    log::diagnostic("no longer holding the computer awake (quitting)");
  }
}

void quit_widths_and_scripts(Editor& editor, bool drag_in_progress) {
  if (!drag_in_progress) {
    // The flag marks a width not yet saved; clearing it with the save keeps the same width from
    // being written twice.
    if (editor.library_view.library.width_dragged && editor.library_view.library.width) {
      editor.library_view.library.width_dragged = false;
      editor.settings.libraryWidth = std::round(*editor.library_view.library.width);
      editor.save_settings();
    }
    if (editor.agent.width_dragged) {
      editor.agent.width_dragged = false;
      editor.settings.agentWidth = saved_agent_width(editor.agent.width);
      editor.save_settings();
    }
  }
  (void)editor.scripts.flush();
}

void quit_agent_access(Editor& editor) {
  if (editor.agent_access.ui.access) editor.agent_access.ui.access->stop();
}

void install_project_and_take_hooks(Editor& editor, ui::Context<Editor>& cx) {
  editor.quit_hooks.push_back(quit_hook(cx, quit_cloud_link_and_project));
  editor.quit_hooks.push_back(quit_hook(cx, quit_take));
}

void install_widths_hook(Editor& editor, ui::Context<Editor>& cx) {
  editor.quit_hooks.push_back(
      quit_hook(cx, [](Editor& editor) { quit_widths_and_scripts(editor, drag_in_progress(editor)); }));
}

void install_agent_access_hook(Editor& editor, ui::Context<Editor>& cx) {
  editor.quit_hooks.push_back(quit_hook(cx, quit_agent_access));
}

}  // namespace corvelin::app::editor

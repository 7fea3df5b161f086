/*
 * Draws a poster in the background and, once that ends, reports the outcome to the poster cache
 * inside an update of the editor. The job and the drawing are moved into a detached task, so the
 * caller neither waits nor keeps them. The editor is held only weakly across the wait.
 */
#include "app/kit_editor_view/graphics_preview_task.h"

#include <optional>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/library_tabs/posters/graphics_preview.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::kit_editor_view {
namespace {

using Weak = ui::WeakEntity<editor::Editor>;

ui::Task<void> preview_in_background(Weak weak, ui::App& app, library_tabs::posters::PosterJob job,
                                     kit_editor::PosterDrawing drawing) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto work = app.background().spawn([drawing = std::move(drawing)] { return kit_editor::draw_poster(drawing); });
  std::optional<std::string> error = co_await std::move(work);
  (void)weak.update([&](editor::Editor& e, ui::Context<editor::Editor>& cx) {
    // The sheet is looked up here, after the drawing, so one closed in the meantime counts as
    // closed. An absent cache is passed as null.
    library_tabs::posters::preview_drawn(e.library_view.library.posters ? &*e.library_view.library.posters : nullptr,
                                         e.brands.sheet.has_value(), job, error);
    cx.notify();
  });
}

}  // namespace

void draw_graphics_preview(ui::Context<editor::Editor>& cx, library_tabs::posters::PosterJob job,
                           kit_editor::PosterDrawing drawing) {
  // `mutable` lets the captures be moved on into the coroutine, whose by-value parameters keep
  // them while it is suspended.
  cx.spawn([job = std::move(job), drawing = std::move(drawing)](Weak weak, ui::App& app) mutable {
      return preview_in_background(std::move(weak), app, std::move(job), std::move(drawing));
    }).detach();
}

}  // namespace corvelin::app::kit_editor_view

#include "app/kit_editor_view/graphics_preview_task.h"

#include <optional>
#include <string>
#include <utility>

#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "app/library_tabs/posters/graphics_preview.h"
#include "ui/core/app.h"

namespace corvelin::app::kit_editor_view {
namespace {

ui::Task<void> preview_in_background(KitReach reach, ui::App& app, library_tabs::posters::PosterJob job,
                                     kit_editor::PosterDrawing drawing) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto work = app.background().spawn([drawing = std::move(drawing)] { return kit_editor::draw_poster(drawing); });
  std::optional<std::string> error = co_await std::move(work);
  (void)reach.update([&](KitEditorView& e, KitEditorHost& host) {
    std::optional<library_tabs::posters::PosterCache>& posters = host.posters();
    library_tabs::posters::preview_drawn(posters ? &*posters : nullptr, e.brands.sheet.has_value(), job, error);
    host.notify();
  });
}

}  // namespace

void draw_graphics_preview(KitEditorHost& host, library_tabs::posters::PosterJob job,
                           kit_editor::PosterDrawing drawing) {
  spawn(host, [job = std::move(job), drawing = std::move(drawing)](KitReach reach, ui::App& app) mutable {
    return preview_in_background(std::move(reach), app, std::move(job), std::move(drawing));
  });
}

}  // namespace corvelin::app::kit_editor_view

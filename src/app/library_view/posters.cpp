// The Library's side of template posters: which picture a tile shows, starting the one kit poster render the
// cache hands out on the background executor and giving its answer back, and the driver's read-out.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/ops/graphics/template_library.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "app/library_tabs/posters/poster_drawing.h"
#include "app/library_tabs/posters/poster_states.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/templates_tab.h"
#include "app/library_view/view_task.h"
#include "core/graphic_templates/pack_templates.h"
#include "ui/core/app.h"

namespace corvelin::app::library_view {
namespace {

namespace fs = std::filesystem;
using library_tabs::posters::PosterJob;

// Renders off the main thread and hands the answer to the cache back on it; dropped when the editor is gone.
ui::Task<void> draw_poster(LibraryReach reach, ui::App& app, library_tabs::posters::PosterDrawing drawing) {
  auto work = app.background().spawn([drawing] { return library_tabs::posters::draw(drawing); });
  Result<void, std::string> result = co_await std::move(work);
  (void)reach.update([&](LibraryView& view, LibraryHost& host) {
    if (view.library.posters) view.library.posters->finished(drawing.job, result);
    host.notify();
  });
}

}  // namespace

TilePoster LibraryView::template_poster(const graphic_templates::GraphicTemplate& graphic, LibraryHost& host) {
  if (!library.posters) return {};
  library_tabs::posters::PosterAnswer answer = library.posters->picture(graphic);
  TilePoster poster{answer.path, answer.kit, answer.waiting};
  if (!answer.job) return poster;
  const graphic_templates::GraphicTemplate* found = templates::find(answer.job->template_id);
  if (!found) {
    // Given back, or no other kit poster would ever be drawn in this run.
    library.posters->abandon(*answer.job);
    poster.drawing = false;
    return poster;
  }
  library_tabs::posters::PosterDrawing drawing = library_tabs::posters::drawing_for(*found, *answer.job);
  std::fprintf(stderr, "corvelin-app: drawing the %s poster in the kit\n", found->id.c_str());
  spawn(host, [drawing = std::move(drawing)](LibraryReach reach, ui::App& app) mutable {
    return draw_poster(std::move(reach), app, std::move(drawing));
  });
  return poster;
}

std::vector<std::string> LibraryView::templates_dump() const {
  std::vector<std::string> entries;
  if (!library.posters) return entries;
  for (const graphic_templates::GraphicTemplate& graphic : packs::graphics()) {
    entries.push_back(fmt::format("{}={}", graphic.id, library_tabs::posters::poster_state(*library.posters, graphic)));
  }
  return entries;
}

}  // namespace corvelin::app::library_view

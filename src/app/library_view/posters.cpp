// The editor's side of template posters: which picture a tile shows, starting the one kit poster render the
// cache hands out on the background executor and giving its answer back, and the driver's read-out.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/ops/graphics/template_library.h"
#include "app/editor/editor.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "app/library_tabs/posters/poster_drawing.h"
#include "app/library_tabs/posters/poster_states.h"
#include "app/library_view/templates_tab.h"
#include "core/graphic_templates/pack_templates.h"
#include "ui/core/app.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {
namespace {

namespace fs = std::filesystem;
using library_tabs::posters::PosterJob;
using Weak = ui::WeakEntity<Editor>;

// Renders off the main thread and hands the answer to the cache back on it; dropped when the editor is gone.
ui::Task<void> draw_poster(Weak weak, ui::App& app, library_tabs::posters::PosterDrawing drawing) {
  auto work = app.background().spawn([drawing] { return library_tabs::posters::draw(drawing); });
  Result<void, std::string> result = co_await std::move(work);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    if (e.library.posters) e.library.posters->finished(drawing.job, result);
    cx.notify();
  });
}

}  // namespace

library_view::TilePoster Editor::template_poster(const graphic_templates::GraphicTemplate& graphic,
                                                 ui::Context<Editor>& cx) {
  if (!library.posters) return {};
  library_tabs::posters::PosterAnswer answer = library.posters->picture(graphic);
  library_view::TilePoster poster{answer.path, answer.kit, answer.waiting};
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
  cx.spawn([drawing = std::move(drawing)](Weak weak, ui::App& app) mutable {
      return draw_poster(std::move(weak), app, std::move(drawing));
    }).detach();
  return poster;
}

std::vector<std::string> Editor::templates_dump() const {
  std::vector<std::string> entries;
  if (!library.posters) return entries;
  for (const graphic_templates::GraphicTemplate& graphic : packs::graphics()) {
    entries.push_back(fmt::format("{}={}", graphic.id, library_tabs::posters::poster_state(*library.posters, graphic)));
  }
  return entries;
}

}  // namespace corvelin::app::editor

/*
 * Reads and updates one poster cache for the kit sheet: one function turns its state into a line
 * of text, the other hands it the outcome of a drawn poster. Both accept a null cache.
 */
#include "app/kit_editor/graphics_preview.h"

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/library_tabs/posters/poster_states.h"
#include "core/graphic_templates/pack_templates.h"

namespace corvelin::app::kit_editor {

std::string graphics_preview_dump(const library_tabs::posters::PosterCache* cache) {
  if (!cache) return "none";
  std::vector<std::string> entries;
  for (const std::string_view id : kPreviewTemplates) {
    const graphic_templates::GraphicTemplate* graphic = packs::graphic(id);
    // An id with no graphic behind it is left out of the list.
    if (!graphic) continue;
    entries.push_back(fmt::format("{}={}", id, library_tabs::posters::poster_state(*cache, *graphic)));
  }
  return fmt::format("kit {} [{}] busy {}", library_tabs::posters::style_key(*cache), fmt::join(entries, " "),
                     cache->pending() ? "true" : "false");
}

void preview_drawn(library_tabs::posters::PosterCache* cache, bool sheet_open,
                   const library_tabs::posters::PosterJob& job, const std::optional<std::string>& error) {
  if (!cache) return;
  // This test comes before the error test, so a job that ends after the sheet closed is abandoned
  // even when it failed.
  if (!sheet_open) {
    cache->abandon(job);
    return;
  }
  if (error) {
    cache->finished(job, unexpected(*error));
  } else {
    cache->finished(job, {});
  }
}

}  // namespace corvelin::app::kit_editor

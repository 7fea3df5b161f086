/*
 * Puts the preview templates' poster states into one line of text, and ends a preview render by
 * passing its job on to the poster cache. The dump takes the cache as const, so reading it hands
 * out no job.
 */
#include "app/library_tabs/posters/graphics_preview.h"

#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/library_tabs/posters/poster_states.h"
#include "core/graphic_templates/pack_templates.h"

namespace corvelin::app::library_tabs::posters {

std::string graphics_preview_dump(const PosterCache* cache) {
  if (!cache) return "none";
  std::vector<std::string> entries;
  for (const std::string_view id : kPreviewTemplates) {
    const graphic_templates::GraphicTemplate* graphic = packs::graphic(id);
    if (!graphic) continue;
    entries.push_back(fmt::format("{}={}", id, poster_state(*cache, *graphic)));
  }
  return fmt::format("kit {} [{}] busy {}", style_key(*cache), fmt::join(entries, " "),
                     cache->pending() ? "true" : "false");
}

void preview_drawn(PosterCache* cache, bool sheet_open, const PosterJob& job, const std::optional<std::string>& error) {
  if (!cache) return;
  if (!sheet_open) {
    cache->abandon(job);
    return;
  }
  // The error text becomes the cache's failure record, which keeps that file from being rendered
  // again.
  if (error) {
    cache->finished(job, unexpected(*error));
  } else {
    cache->finished(job, {});
  }
}

}  // namespace corvelin::app::library_tabs::posters

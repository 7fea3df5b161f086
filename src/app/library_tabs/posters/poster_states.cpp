/*
 * Works out a poster's state from the cache's style, the disk and the remembered failures, in that
 * order, without starting a render.
 */
#include "app/library_tabs/posters/poster_states.h"

#include <filesystem>
#include <system_error>

#include "core/graphic_templates/graphic_template.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::app::library_tabs::posters {

std::string_view poster_state(const PosterCache& cache, const graphic_templates::GraphicTemplate& graphic) {
  if (!cache.style()) return "plain";
  const std::filesystem::path kit = cache.folder() / kit_poster_name(graphic, cache.style()->css);
  std::error_code ec;
  // A file on disk is looked for before a failure, so a poster that exists counts even if a render
  // of it failed. An error while looking counts as no file.
  if (std::filesystem::is_regular_file(kit, ec)) return "kit";
  if (cache.failed(kit)) return "failed";
  return "plain-making";
}

std::string style_key(const PosterCache& cache) {
  if (!cache.style()) return "none";
  return cache.style()->digest.substr(0, 12);
}

}  // namespace corvelin::app::library_tabs::posters

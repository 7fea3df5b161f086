#pragma once
// What the driver's read-outs say of a poster cache: the state of a template's kit poster and the start of
// the key of the kit style it draws with.

#include <string>
#include <string_view>

#include "app/library_tabs/posters/poster_cache.h"

namespace corvelin::app::library_tabs::posters {

// "plain" without a kit style; else "kit" when the kit poster's file is there, "failed" when its render
// failed, "plain-making" while the template's own poster stands in for it.
std::string_view poster_state(const PosterCache& cache, const graphic_templates::GraphicTemplate& graphic);
// The first 12 characters of the kit style's digest, or "none".
std::string style_key(const PosterCache& cache);

}  // namespace corvelin::app::library_tabs::posters

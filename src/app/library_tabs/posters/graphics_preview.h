#pragma once
// The kit sheet's graphic previews as the driver reads them, and the step that hands a finished preview
// render back to the poster cache.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/library_tabs/posters/poster_cache.h"

namespace corvelin::app::library_tabs::posters {

// The templates the kit sheet previews, in order.
inline constexpr std::array<std::string_view, 2> kPreviewTemplates = {"lower-third", "stat"};

// "kit {key} [{id}={state} …] busy {true|false}" of the preview templates the packs know; "none" without a
// poster cache.
std::string graphics_preview_dump(const PosterCache* cache);

// A preview render ended: the cache records it while the kit sheet is open. With the sheet closed the answer
// is dropped, but the cache's turn is given back, since the same cache draws the Templates tab's posters.
// `error` is the renderer's sentence, none on success.
void preview_drawn(PosterCache* cache, bool sheet_open, const PosterJob& job, const std::optional<std::string>& error);

}  // namespace corvelin::app::library_tabs::posters

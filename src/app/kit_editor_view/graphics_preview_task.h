#pragma once
// The kit sheet's preview poster drawn in the background: the kit editor's still of the template, handed back
// to the shared poster cache on the UI thread while the sheet is open (library_tabs/posters/graphics_preview.h).

#include "app/kit_editor/brands_actions.h"
#include "app/library_tabs/posters/poster_cache.h"

namespace corvelin::app::kit_editor_view {

class KitEditorHost;

// `drawing.poster` and `drawing.style` are the job's path and style.
void draw_graphics_preview(KitEditorHost& host, library_tabs::posters::PosterJob job,
                           kit_editor::PosterDrawing drawing);

}  // namespace corvelin::app::kit_editor_view

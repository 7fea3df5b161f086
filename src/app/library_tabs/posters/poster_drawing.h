#pragma once
// A kit poster render as the Templates tab starts it: what the job's template is drawn from, prepared on the
// main thread, and the render itself, which runs off it (the web view refuses the process's main thread).

#include <filesystem>
#include <string>

#include "app/library_tabs/posters/poster_cache.h"
#include "core/result.h"

namespace corvelin::app::library_tabs::posters {

struct PosterDrawing {
  PosterJob job;
  std::string composition;        // the template's HTML
  std::string variables;          // compact variables JSON of the template's own props
  std::filesystem::path scratch;  // "nimbrello-poster-{pid}-{id}" in the temporary folder
  double at = 0;                  // the template's poster time, seconds
};

PosterDrawing drawing_for(const graphic_templates::GraphicTemplate& graphic, PosterJob job);
// Writes the PNG at the job's path (through a temporary file and a rename); the scratch folder goes after.
Result<void, std::string> draw(const PosterDrawing& drawing);

}  // namespace corvelin::app::library_tabs::posters

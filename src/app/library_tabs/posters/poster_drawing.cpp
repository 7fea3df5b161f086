/*
 * Turns a graphic template into a self-contained set of render inputs, then draws them to a PNG.
 * drawing_for runs first and copies the template's HTML, props and poster time, so draw needs
 * nothing but the PosterDrawing.
 */
#include "app/library_tabs/posters/poster_drawing.h"

#include <unistd.h>

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/composition/composition_variables.h"
#include "core/graphic_templates/graphic_template.h"
#include "core/json/writer.h"
#include "core/model/graphic_content.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::app::library_tabs::posters {

PosterDrawing drawing_for(const graphic_templates::GraphicTemplate& graphic, PosterJob job) {
  GraphicContent content;
  content.template_name = "hyperframes";
  content.props = graphic.props;
  // The process id in the scratch name keeps two running copies of the program from sharing a
  // folder.
  return PosterDrawing{
      std::move(job), graphic.composition, to_compact(composition::variables_json(content)),
      std::filesystem::temp_directory_path() / fmt::format("nimbrello-poster-{}-{}", ::getpid(), graphic.id),
      graphic.poster.at};
}

Result<void, std::string> draw(const PosterDrawing& drawing) {
  Result<void, std::string> drawn =
      graphics_cache::still_png(drawing.composition, drawing.variables, drawing.job.style.get(), kPosterWidth,
                                kPosterHeight, drawing.at, drawing.scratch, drawing.job.path);
  // With an error code remove_all reports instead of throwing, so a failed clean-up leaves the
  // render's own result standing.
  std::error_code ignored;
  std::filesystem::remove_all(drawing.scratch, ignored);
  return drawn;
}

}  // namespace corvelin::app::library_tabs::posters

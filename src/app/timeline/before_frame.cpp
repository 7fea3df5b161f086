#include "app/timeline/before_frame.h"

#include <utility>

#include "core/model/project.h"
#include "media/analysis/media_analysis.h"
#include "media/composition/render_context.h"

namespace corvelin::app::timeline {

Result<render::RenderedImage, render::RenderError> before_frame(Project project, project_folder::ProjectFolder folder,
                                                                std::shared_ptr<const MediaAnalysis> analysis,
                                                                Time time, std::optional<render::PixelSize> box) {
  // The picture as it was: the full media rather than proxies, in the project's own format.
  render::RenderContext context =
      render::RenderContext::create(std::move(project), std::move(folder), std::move(analysis), false, std::nullopt);
  const render::FrameRenderer renderer(std::move(context));
  return renderer.image(time, box);
}

}  // namespace corvelin::app::timeline

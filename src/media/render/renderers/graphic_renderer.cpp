/*
 * Holds the fallback for renderers that only draw frames, and builds the self-contained job a
 * renderer works from.
 */
#include "media/render/renderers/graphic_renderer.h"

#include <fmt/format.h>

namespace corvelin::graphics {

Result<void, std::string> GraphicRenderer::render_file(const GraphicJob&, const std::filesystem::path&,
                                                       const Cancelled&, const Progress&) const {
  // A renderer that answers true from `renders_file` must override this, or its movies end in this
  // error.
  return unexpected(fmt::format("{} draws frames; it doesn't make movies", name()));
}

std::optional<std::int64_t> SceneGraphic::shown_index(std::int64_t t) const {
  // A graphic without a renderer counts as one drawn frame by frame.
  return shown_index(t, renderer && renderer->renders_file());
}

GraphicJob GraphicJob::for_graphic(const SceneClip& clip, const SceneGraphic& graphic, const RenderScene& scene) {
  // Fields not copied here keep their defaults, so a renderer that starts reading another scene
  // field needs it added below.
  auto reduced = std::make_shared<RenderScene>();
  reduced->folder = scene.folder;
  reduced->format = scene.format;
  reduced->canvas_width = scene.canvas_width;
  reduced->canvas_height = scene.canvas_height;
  reduced->frame_duration = scene.frame_duration;
  reduced->clips.emplace(clip.clip.id, clip);
  reduced->registry = scene.registry;
  reduced->kit_style = scene.kit_style;
  return GraphicJob{clip, graphic, std::move(reduced)};
}

}  // namespace corvelin::graphics

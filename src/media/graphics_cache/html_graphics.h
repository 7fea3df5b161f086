#pragma once
// The renderer of HTML compositions drawn by the outside command-line renderer: it runs HyperFrames once per
// graphic, confined by bubblewrap with only its own loopback for a network, into a folder of PNG frames that
// are read back into the graphic's cache movie.

#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

class HyperFramesGraphic final : public graphics::GraphicRenderer {
 public:
  std::string_view name() const override { return "hyperframes"; }
  // Every graphic whose content reads as a visual, whichever renderer it names.
  std::optional<graphics::GraphicStage> stage(const SceneClip& clip, const RenderScene& scene) const override;
  // The composition's hash, the variables, the kit's digest and the renderer's version and source.
  std::string key_text(const SceneClip& saved, const RenderScene& scene) const override;
  graphics::DrawnFrame draw(const graphics::GraphicJob&, std::int64_t) const override;
  bool renders_file() const override { return true; }
  Result<void, std::string> render_file(const graphics::GraphicJob& job, const std::filesystem::path& movie,
                                        const graphics::Cancelled& cancelled,
                                        const graphics::Progress& progress) const override;
  // A visual meant for the system's web view.
  std::optional<graphics::GraphicStage> alternate_stage(const SceneClip& clip, const RenderScene& scene) const override;
  bool draws_template(std::string_view kind) const override { return kind == "hyperframes"; }
  bool renders_layers() const override { return true; }
  std::optional<std::string> entry_note(const graphics::GraphicJob& job) const override;
};

}  // namespace corvelin::graphics_cache

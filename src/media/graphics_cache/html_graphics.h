#pragma once
// The renderer of HTML compositions drawn by the outside command-line renderer, holding its place in the
// registry. Until its rendering is built it takes no clip, offers no alternate and draws no template, so such
// clips get no cache entries; its fixed answers are already the final ones.

#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

class HyperFramesGraphic final : public graphics::GraphicRenderer {
 public:
  std::string_view name() const override { return "hyperframes"; }
  std::optional<graphics::GraphicStage> stage(const SceneClip&, const RenderScene&) const override {
    return std::nullopt;
  }
  std::string key_text(const SceneClip&, const RenderScene&) const override { return {}; }
  graphics::DrawnFrame draw(const graphics::GraphicJob&, std::int64_t) const override;
  bool renders_file() const override { return true; }
  Result<void, std::string> render_file(const graphics::GraphicJob& job, const std::filesystem::path& movie,
                                        const graphics::Cancelled& cancelled,
                                        const graphics::Progress& progress) const override;
  bool renders_layers() const override { return true; }
};

}  // namespace corvelin::graphics_cache

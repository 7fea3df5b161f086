#pragma once
// The process-wide registry of graphic renderers: which renderer makes a clip, and which others can make it as
// alternates. Filled once, in its fixed order, by whoever installs the renderers; empty before that.

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics {

using RendererStage = std::pair<std::shared_ptr<const GraphicRenderer>, GraphicStage>;

class GraphicRenderers {
 public:
  static const GraphicRenderers& shared();
  // Fills the shared registry once; later calls change nothing. Also answers the planner's template question.
  static void install(std::vector<std::shared_ptr<const GraphicRenderer>> renderers);

  // A registry of these renderers, for tests of the choice.
  explicit GraphicRenderers(std::vector<std::shared_ptr<const GraphicRenderer>> renderers)
      : renderers_(std::move(renderers)) {}

  // The first renderer in order that answers a stage for the clip.
  std::optional<RendererStage> find(const SceneClip& clip, const RenderScene& scene) const;
  // Every other renderer that can make the clip as an alternate, in order.
  std::vector<RendererStage> alternates(const SceneClip& clip, const RenderScene& scene, std::string_view chosen) const;
  bool draws_template(std::string_view template_name) const;

  const std::vector<std::shared_ptr<const GraphicRenderer>>& renderers() const { return renderers_; }

 private:
  std::vector<std::shared_ptr<const GraphicRenderer>> renderers_;
};

}  // namespace corvelin::graphics

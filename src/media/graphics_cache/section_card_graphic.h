#pragma once
// Section cards drawn frame by frame by the section card renderer. A card at rest differs from frame to frame
// only by its cursor blink, so its resting picture is drawn once per cursor state and held.

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::graphics_cache {

class SectionCardGraphic final : public graphics::GraphicRenderer {
 public:
  static constexpr std::size_t kHolds = 4;

  std::string_view name() const override { return "sectionCard"; }
  std::optional<graphics::GraphicStage> stage(const SceneClip& clip, const RenderScene& scene) const override;
  std::string key_text(const SceneClip& saved, const RenderScene& scene) const override;
  graphics::DrawnFrame draw(const graphics::GraphicJob& job, std::int64_t t) const override;

  // How many resting pictures were drawn rather than found in the holds: for tests.
  static std::uint64_t resting_drawn();
};

}  // namespace corvelin::graphics_cache

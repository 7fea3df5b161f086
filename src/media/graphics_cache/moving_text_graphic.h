#pragma once
// Text clips that move (an in or out animation, or keyframed picture properties) drawn frame by frame through
// the frame composer, as the clip's finished layer at canvas size. Still text is drawn live and never cached.

#include <cstdint>
#include <string>

#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::text {
struct ResolvedText;
}

namespace corvelin::graphics_cache {

class MovingTextGraphic final : public graphics::GraphicRenderer {
 public:
  std::string_view name() const override { return "movingText"; }
  std::optional<graphics::GraphicStage> stage(const SceneClip& clip, const RenderScene& scene) const override;
  std::string key_text(const SceneClip& saved, const RenderScene& scene) const override;
  graphics::DrawnFrame draw(const graphics::GraphicJob& job, std::int64_t t) const override;
};

// Every field of a resolved text, deterministic: part of key texts.
std::string diagnostic_text(const text::ResolvedText& resolved);

}  // namespace corvelin::graphics_cache

#pragma once
// Wiring a scene's graphic clips to their cache entries before the scene is drawn: for each clip the renderer,
// the picture size, the frame grid, the key of each entry, and the choice between the renderer's own entries
// and a ready alternate's. After `attach` a clip's graphics say which movie frame to show at a time and where
// its entry folder is; the render queue makes the entries that are missing.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/render/renderers/graphic_renderers.h"

namespace corvelin {
struct Clip;
struct GlassMaterial;
}  // namespace corvelin

namespace corvelin::graphics_cache {

// Where and how the entries of one clip are made.
struct EntrySpec {
  std::filesystem::path root;  // the cache folder "graphic"
  std::string codec_word;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int64_t phase = 0;  // flicks
  std::int64_t frames = 0;
};

// The entries of one renderer for a clip: a whole-clip graphic, or one graphic per depth layer.
struct Entries {
  std::optional<graphics::SceneGraphic> graphic;
  std::vector<graphics::SceneGraphic> layers;

  // The whole-clip graphic, then the layers.
  std::vector<const graphics::SceneGraphic*> all() const;
};

// Sets the graphic and layer graphics of every clip the shared registry has a renderer for.
void attach(RenderScene& scene);
// The same with another registry (tests).
void attach(RenderScene& scene, const graphics::GraphicRenderers& renderers);

// The entries `renderer` makes of the live clip, keyed by its saved form.
Entries entries(const std::shared_ptr<const graphics::GraphicRenderer>& renderer, graphics::GraphicStage stage,
                const SceneClip& live, const SceneClip& saved, const RenderScene& scene, const EntrySpec& spec);

// The clip as a saved project holds it (times on the 1/48,000 s grid of its JSON form); a plain copy when it
// doesn't read back.
Clip as_saved(const Clip& clip);

// The cache's glass for a layer's glass material: white at 0.2 without a readable tint, blur 24 and edge 0.6
// by default, blur at least 0 and edge within 0..1.
graphics::GraphicGlass layer_glass(const GlassMaterial& material);

}  // namespace corvelin::graphics_cache

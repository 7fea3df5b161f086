#pragma once
// The renderer of HTML compositions drawn by the outside command-line renderer: it runs HyperFrames once per
// graphic, confined by bubblewrap with only its own loopback for a network, into a folder of PNG frames that
// are read back into the graphic's cache movie.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "media/graphics_cache/render_bounds.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/render/renderers/graphic_renderer.h"

namespace corvelin::kit_style {
struct KitStyle;
}

namespace corvelin::graphics_cache {

class HyperFramesGraphic final : public graphics::GraphicRenderer {
 public:
  // Each render is held to the bounds the rule sizes for it: this machine's unless a test hands in its own.
  explicit HyperFramesGraphic(hyperframes_graphic::BoundsRule bounds = hyperframes_graphic::standard_bounds)
      : bounds_(std::move(bounds)) {}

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

 private:
  hyperframes_graphic::BoundsRule bounds_;
};

// A still of a template the web view draws wrong, drawn by the outside renderer when one is found: the page as
// `still_linted` writes it, at the moment, `width` pixels wide with its proportions, in straight alpha. The
// scratch folder is deleted before the answer.
Result<StillPicture, std::string> outside_still(std::string_view composition, std::string_view variables,
                                                const kit_style::KitStyle* kit, std::uint32_t width, double seconds,
                                                const std::filesystem::path& scratch);

}  // namespace corvelin::graphics_cache

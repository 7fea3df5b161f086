#pragma once
// What every renderer of cached graphics implements, the job that carries one entry to be made and the report of
// a made entry. Renderers are stateless values shared by reference counting; any thread may call any of their
// operations at once.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/result.h"
#include "media/render/graphics/scene_graphic.h"
#include "media/render/scene/render_scene.h"
#include "media/text/canvas.h"

namespace corvelin::graphics {

// One entry to be made: the clip, the graphic and a reduced scene holding only what renderers read.
struct GraphicJob {
  SceneClip clip;
  SceneGraphic graphic;
  std::shared_ptr<const RenderScene> scene;

  // A copy of the clip and the graphic, and a new reduced scene with only that clip under its id.
  static GraphicJob for_graphic(const SceneClip& clip, const SceneGraphic& graphic, const RenderScene& scene);
};

struct MakeReport {
  std::uint64_t frames = 0;
  double seconds = 0;       // wall time of the rendering
  double draw_seconds = 0;  // time spent drawing frames; 0 for renderers that make the movie themselves
  std::uint64_t bytes = 0;  // size of "frames.mov"

  friend bool operator==(const MakeReport&, const MakeReport&) = default;
};

// A drawn frame: nothing visible, a bitmap, or why it could not be drawn.
using DrawnFrame = Result<std::optional<text::Bitmap>, std::string>;
using Cancelled = std::function<bool()>;
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

class GraphicRenderer {
 public:
  virtual ~GraphicRenderer() = default;

  virtual std::string_view name() const = 0;
  // Present when this renderer draws the clip.
  virtual std::optional<GraphicStage> stage(const SceneClip& clip, const RenderScene& scene) const = 0;
  // Everything the renderer's pictures of the clip (in its saved form) depend on.
  virtual std::string key_text(const SceneClip& saved, const RenderScene& scene) const = 0;
  // The frame `t` flicks from the clip's start.
  virtual DrawnFrame draw(const GraphicJob& job, std::int64_t t) const = 0;

  // Whether the renderer writes the whole movie itself.
  virtual bool renders_file() const { return false; }
  virtual Result<void, std::string> render_file(const GraphicJob& job, const std::filesystem::path& movie,
                                                const Cancelled& cancelled, const Progress& progress) const;
  // Present when this renderer can make the clip as an alternate to the one the registry chose.
  virtual std::optional<GraphicStage> alternate_stage(const SceneClip&, const RenderScene&) const {
    return std::nullopt;
  }
  virtual bool draws_template(std::string_view) const { return false; }
  // A clip with depth layers gets one entry per layer.
  virtual bool renders_layers() const { return false; }
  // Stored as "note" in the entry's "entry.json".
  virtual std::optional<std::string> entry_note(const GraphicJob&) const { return std::nullopt; }
  virtual std::optional<GraphicGlass> glass(const SceneClip&, const RenderScene&) const { return std::nullopt; }
};

}  // namespace corvelin::graphics

#pragma once
// Where the frame composer gets decoded pictures and graphic frames from. The render plan and the viewer each
// supply their own; all answers are for the time the sources are positioned at.

#include <cstddef>
#include <optional>

#include "core/time/time.h"
#include "media/image/image.h"

namespace corvelin {

struct SceneClip;
namespace graphics {
struct SceneGraphic;
}

class FrameSources {
 public:
  virtual ~FrameSources() = default;

  // The picture of a source row.
  virtual std::optional<image::Image> frame(std::size_t row) const = 0;
  // Whether the row is read as a stream, whose reader covers damaged frames itself.
  virtual bool is_streaming(std::size_t row) const = 0;
  // Whether reading the row failed; the composer then gives up on its picture.
  virtual bool failed(std::size_t row) const = 0;
  // The current frame of a rendered graphic.
  virtual std::optional<image::Image> graphic(const SceneClip& clip, const graphics::SceneGraphic& graphic,
                                              Time time) const = 0;
};

// Sources with nothing to give: no frame, every row streaming, none failed, no graphic.
class NoFrameSources final : public FrameSources {
 public:
  std::optional<image::Image> frame(std::size_t) const override { return std::nullopt; }
  bool is_streaming(std::size_t) const override { return true; }
  bool failed(std::size_t) const override { return false; }
  std::optional<image::Image> graphic(const SceneClip&, const graphics::SceneGraphic&, Time) const override {
    return std::nullopt;
  }
};

}  // namespace corvelin

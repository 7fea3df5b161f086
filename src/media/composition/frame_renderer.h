#pragma once
// Single frames of a project as RGBA pixels or PNG data, at full size or fitted into a box. Building a
// composition opens every source, so a renderer builds its composition once, on first use, and renders every
// frame from it; concurrent first calls wait for the one build. Reduced frames are rendered at the
// composition's size and shrunk on the processor.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/composition/render_context.h"
#include "media/image/image.h"
#include "media/plan/render_error.h"

namespace corvelin::render {

struct BuiltComposition;

using PixelSize = std::pair<double, double>;  // width, height

// 8-bit RGBA, four bytes a pixel, rows packed top first.
struct RenderedImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const RenderedImage&, const RenderedImage&) = default;
};

// How a frame is made: its picture cropped to the composition, the composition's size and the size to shrink to.
struct ImageRecipe {
  image::Image image;
  PixelSize full_size;
  PixelSize target_size;
};

struct RenderedPixels {
  std::vector<std::uint8_t> pixels;  // 8-bit RGBA of the target size
  PixelSize size;
};

class FrameRenderer {
 public:
  explicit FrameRenderer(RenderContext context);
  FrameRenderer(FrameRenderer&&) noexcept;
  FrameRenderer& operator=(FrameRenderer&&) noexcept;
  ~FrameRenderer();

  // Times before 0 show the first frame, times at or past the end the last one.
  Result<ImageRecipe, RenderError> image_recipe(Time time, std::optional<PixelSize> box) const;
  Result<RenderedPixels, RenderError> pixels(Time time, std::optional<PixelSize> box) const;
  Result<RenderedImage, RenderError> image(Time time, std::optional<PixelSize> box) const;
  Result<std::vector<std::uint8_t>, RenderError> png_data(Time time, std::optional<PixelSize> box) const;
  // The conversion's warnings, then the composition's.
  Result<std::vector<std::string>, RenderError> warnings() const;

  // The composition, built on the first call of any of the above.
  Result<std::shared_ptr<const BuiltComposition>, RenderError> composition() const;

  // The size a `full` frame is shown at in `box`: fitted inside it, never enlarged, at least one pixel a side.
  static PixelSize target_size(PixelSize full, std::optional<PixelSize> box);

 private:
  struct Built;

  RenderContext context_;
  std::unique_ptr<Built> built_;
};

}  // namespace corvelin::render

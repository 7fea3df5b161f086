/*
 * Turns a moment of a project into a cropped picture, pixels, an image or PNG bytes. The calls
 * form a chain: png_data() asks image(), image() asks pixels(), pixels() asks image_recipe(), and
 * that one asks composition() for the single build they all share. Each stage returns at the first
 * failure, so nothing is read back, scaled or encoded for a frame that couldn't be composed.
 */
#include "media/composition/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/numeric/saturating.h"
#include "media/composition/built_composition.h"
#include "media/image/context.h"
#include "media/image/readback.h"
#include "media/image/render_error.h"
#include "media/io/png/png_writer.h"
#include "media/render/decode/av_decoder.h"
#include "media/render/decode/idle_trim.h"
#include "media/render/effects/generator_scaler.h"

namespace corvelin::render {

using Outcome = Result<std::shared_ptr<const BuiltComposition>, RenderError>;

// Kept behind a pointer because a once_flag can be neither copied nor moved, while the renderer
// can be moved. The outcome holds an error until the build replaces it.
struct FrameRenderer::Built {
  std::once_flag once;
  Outcome outcome = unexpected(RenderError{RenderError::EmptyTimeline{}});
};

namespace {

Outcome build(const RenderContext& context) {
  // The preparation changes the context, which is const here, and the assembler has to build from
  // that same changed copy.
  RenderContext copy = context;
  std::vector<std::string> warnings = copy.prepare_converted_media();
  std::optional<BuiltComposition> composition = copy.assembler.build();
  if (!composition) return unexpected(RenderError{RenderError::EmptyTimeline{}});
  warnings.insert(warnings.end(), std::make_move_iterator(composition->warnings.begin()),
                  std::make_move_iterator(composition->warnings.end()));
  composition->warnings = std::move(warnings);
  return std::shared_ptr<const BuiltComposition>(std::make_shared<BuiltComposition>(std::move(*composition)));
}

}  // namespace

FrameRenderer::FrameRenderer(RenderContext context) : context_(std::move(context)), built_(std::make_unique<Built>()) {}
// Moving leaves built_ null in the source, so a moved-from renderer may only be assigned to or
// destroyed.
FrameRenderer::FrameRenderer(FrameRenderer&&) noexcept = default;
FrameRenderer& FrameRenderer::operator=(FrameRenderer&&) noexcept = default;
FrameRenderer::~FrameRenderer() = default;

Result<std::shared_ptr<const BuiltComposition>, RenderError> FrameRenderer::composition() const {
  // A failed build is stored like a good one and returned to later callers without another try.
  // Only an exception leaves the flag unset, and then the next call builds again.
  std::call_once(built_->once, [&] { built_->outcome = build(context_); });
  return built_->outcome;
}

PixelSize FrameRenderer::target_size(PixelSize full, std::optional<PixelSize> box) {
  if (!box) return full;
  // The smaller ratio makes both sides fit: 1920x1080 in 320x320 gives min(0.296, 0.167), so
  // 320x180.
  const double s = std::min(box->second / full.second, box->first / full.first);
  // Written as a negation so that a ratio that is not a number also keeps the full size.
  if (!(s < 1)) return full;
  const auto fitted = [s](double side) {
    return std::max(static_cast<double>(round_half_away<std::int64_t>(side * s)), 1.0);
  };
  return {fitted(full.first), fitted(full.second)};
}

Result<ImageRecipe, RenderError> FrameRenderer::image_recipe(Time time, std::optional<PixelSize> box) const {
  Outcome built = composition();
  if (!built) return unexpected(built.error());
  const BuiltComposition& composition = *built.value();
  const Time frame = context_.assembler.frame_duration();
  // The last frame starts one frame before the end: 50 s asked of a 2 s timeline at 30 frames a
  // second becomes 2 s less 1/30 s. The inner max keeps a composition shorter than one frame from
  // giving a negative time.
  const Time t = std::min(std::max(time, Time{}), std::max(composition.duration - frame, Time{}));
  const PixelSize full = composition.size;
  av::Decoder& decoder = context_.assembler.decoder ? *context_.assembler.decoder : av::platform::AvDecoder::shared();
  const image::Image picture = composition.compose(t, true, CompositionSources(composition, decoder, t));
  // The target size is only noted here; the picture stays at full size until pixels() shrinks it.
  return ImageRecipe{picture.cropped(Rect{0, 0, full.first, full.second}), full, target_size(full, box)};
}

Result<RenderedPixels, RenderError> FrameRenderer::pixels(Time time, std::optional<PixelSize> box) const {
  Result<ImageRecipe, RenderError> recipe = image_recipe(time, box);
  if (!recipe) return unexpected(recipe.error());
  const auto [width, height] = recipe->full_size;
  Result<image::Bitmap, image::RenderError> read =
      idle_trim::shared_context().read(recipe->image, Rect{0, 0, width, height}, image::TextureFormat::rgba8);
  if (!read) return unexpected(RenderError{RenderError::Compositor{read.error().text}});
  // Without shrinking, the bytes read back are moved out as they are and the scaler is skipped.
  if (recipe->target_size == recipe->full_size) return RenderedPixels{std::move(read->bytes), recipe->full_size};
  const auto [target_width, target_height] = recipe->target_size;
  return RenderedPixels{
      generator_scaled(read->bytes, read->width, read->height, static_cast<std::uint32_t>(target_width),
                       static_cast<std::uint32_t>(target_height)),
      recipe->target_size};
}

Result<RenderedImage, RenderError> FrameRenderer::image(Time time, std::optional<PixelSize> box) const {
  Result<RenderedPixels, RenderError> rendered = pixels(time, box);
  if (!rendered) return unexpected(rendered.error());
  return RenderedImage{std::move(rendered->pixels), static_cast<std::uint32_t>(rendered->size.first),
                       static_cast<std::uint32_t>(rendered->size.second)};
}

Result<std::vector<std::uint8_t>, RenderError> FrameRenderer::png_data(Time time, std::optional<PixelSize> box) const {
  Result<RenderedImage, RenderError> rendered = image(time, box);
  if (!rendered) return unexpected(rendered.error());
  Result<std::vector<std::uint8_t>, png::PngError> png =
      png::frame_png(rendered->width, rendered->height, rendered->pixels);
  // The writer has an error type of its own, so only its text is carried over.
  if (!png) return unexpected(RenderError::other(png.error().text));
  return std::move(png).value();
}

Result<std::vector<std::string>, RenderError> FrameRenderer::warnings() const {
  Outcome built = composition();
  if (!built) return unexpected(built.error());
  return built.value()->warnings;
}

}  // namespace corvelin::render

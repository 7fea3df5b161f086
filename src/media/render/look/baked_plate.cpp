/*
 * Draws a canvas backdrop into a plate of RGBA bytes, and turns a plate into an RGB PNG marked as
 * BT.709. Drawing can end in a plate, in no plate when a side is empty, or in a render error.
 * Encoding checks the size before it makes room for pixels, drops the alpha, and hands the colour
 * and EXIF chunks to the encoder with the pixels.
 */
#include "media/render/look/baked_plate.h"

#include <algorithm>
#include <array>

#include "core/geometry/rect.h"
#include "core/look/canvas_style.h"
#include "core/numeric/saturating.h"
#include "media/image/context.h"
#include "media/image/image.h"
#include "media/image/readback.h"
#include "media/io/png/icc_profiles.h"
#include "media/render/decode/idle_trim.h"
#include "media/render/look/look_renderer.h"

namespace corvelin {
namespace {

// BT.709 primaries and transfer, RGB (no matrix), full range.
constexpr std::array<std::uint8_t, 4> kBt709FullRange{1, 1, 0, 1};

}  // namespace

Result<std::vector<std::uint8_t>, png::PngError> BakedPlate::png() const { return png(png::itur_709_icc()); }

Result<std::vector<std::uint8_t>, png::PngError> BakedPlate::png(
    const std::optional<std::vector<std::uint8_t>>& profile) const {
  constexpr std::int64_t kLongestSide = 2'147'483'647;  // a PNG's limit
  // Clamped before narrowing, so a huge side can't wrap to a small one: 4'294'967'297 would become
  // 1. It becomes 2^31 instead, just over the limit, and is refused below.
  const auto side = [](std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 1ll << 31));
  };
  const std::uint32_t w = side(width);
  const std::uint32_t h = side(height);
  // The encoder's refusal, with its reason, before any room is made for pixels.
  if (w == 0 || h == 0 || w > kLongestSide || h > kLongestSide) return png::rgb_png(w, h, {}, {});
  // Widened first, so the product isn't worked out in 32 bits.
  std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
  // Stops at the shorter of the two: pixels missing from rgba stay black, and extra bytes are
  // ignored.
  const std::size_t pixels = std::min(rgba.size() / 4, std::size_t{w} * h);
  for (std::size_t i = 0; i < pixels; ++i) std::copy_n(rgba.begin() + 4 * i, 3, rgb.begin() + 3 * i);

  std::vector<std::uint8_t> chunks;
  if (profile) png::iccp(chunks, png::kItur709IccName, *profile);
  // Written with or without a profile, so the colour space is stated either way.
  png::chunk(chunks, "cICP", kBt709FullRange);
  png::chunk(chunks, "eXIf", png::exif(w, h));
  return png::rgb_png(w, h, rgb, chunks);
}

namespace look_baker {

Result<std::optional<BakedPlate>, image::RenderError> plate(const CanvasBackdrop& backdrop,
                                                            const project_folder::ProjectFolder& folder, double width,
                                                            double height) {
  return plate(backdrop, folder, width, height, idle_trim::shared_context());
}

Result<std::optional<BakedPlate>, image::RenderError> plate(const CanvasBackdrop& backdrop,
                                                            const project_folder::ProjectFolder& folder, double width,
                                                            double height, image::Context& context) {
  const auto w = saturating_cast<std::int64_t>(width);
  const auto h = saturating_cast<std::int64_t>(height);
  // An empty result is a success without a plate, not an error.
  if (w <= 0 || h <= 0) return std::optional<BakedPlate>{};
  const image::Image picture = look_renderer::backdrop(backdrop, &folder, width, height);
  image::Bitmap bitmap = TRY(context.render_rgba8(picture, Rect{0, 0, width, height}));
  return std::optional<BakedPlate>{BakedPlate{std::move(bitmap.bytes), w, h}};
}

}  // namespace look_baker
}  // namespace corvelin

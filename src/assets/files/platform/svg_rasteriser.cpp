/*
 * Draws an SVG file into memory and saves it as a PNG. The file's bytes are read up to a size
 * limit and parsed by librsvg, the drawing's own size gives the scale, Cairo renders it, and the
 * pixels are reordered for the picture writer. Each step returns an error at once when it fails,
 * so the output path is first touched by the final write. Library objects are held by unique_ptr
 * with the deleters below, which release them on every way out.
 */
#include "assets/files/platform/svg_rasteriser.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <cairo.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>

#include "assets/files/raster_image.h"
#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/text/path_parts.h"

namespace corvelin::svg_rasteriser::platform {
namespace {

struct HandleFree {
  void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};
struct SurfaceFree {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// The drawing's own size: its width and height in CSS pixels, else its view box's.
std::optional<std::pair<double, double>> intrinsic_size(RsvgHandle* handle) {
  double width = 0, height = 0;
  // Fails when the sides can't be turned into pixels, as with percentages or no width and height
  // at all. The view box then serves, and only its proportions matter because the caller rescales:
  // 0 0 10 40 gives 10 by 40.
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return std::pair{width, height};
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
  if (has_viewbox) return std::pair{viewbox.width, viewbox.height};
  return std::nullopt;
}

// Gives a side between 1 and kLargestSide, so 0.16 rounds to 0 and comes out as 1. The finite
// check comes before the clamp because NaN would pass through it, and converting NaN to an integer
// is undefined.
std::uint32_t side(double length) {
  const double rounded = std::round(length);  // half away from zero
  return static_cast<std::uint32_t>(std::clamp(std::isfinite(rounded) ? rounded : 1.0, 1.0, double{kLargestSide}));
}

}  // namespace

Result<std::pair<std::uint32_t, std::uint32_t>, AssetError> rasterise(const std::filesystem::path& svg,
                                                                      const std::filesystem::path& png,
                                                                      std::uint32_t longest) {
  const std::string name = last_path_component(project_folder::path_string(svg));
  const auto cannot_read = [&] { return unexpected(AssetError::normalise(fmt::format("can't read SVG {}", name))); };
  const auto bytes = read_file_within(svg, kLargestSvg, LinkAtName::follow);
  if (!bytes || bytes->empty()) return cannot_read();
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleFree> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes->data()), bytes->size(), &error));
  // A GError that is set is the caller's to free. Parsing gives no handle when it sets one, so the
  // return below keeps the freed pointer from reaching the render call, which needs a null error
  // on entry.
  if (error != nullptr) g_error_free(error);
  if (!handle) return cannot_read();
  const auto size = intrinsic_size(handle.get());
  // Written as !(x > 0) so that NaN is refused along with zero and negative sides. The division
  // below relies on this.
  if (!size || !(size->first > 0) || !(size->second > 0) || !std::isfinite(size->first) || !std::isfinite(size->second))
    return cannot_read();

  // With `longest` 160, a 24 by 12 drawing gets the scale 6.67 and becomes 160 by 80, while 1000
  // by 1 gets 0.16 and becomes 160 by 1. A request above kLargestSide is treated as kLargestSide.
  const double scale = std::min<double>(longest, kLargestSide) / std::max(size->first, size->second);
  const std::uint32_t width = side(size->first * scale), height = side(size->second * scale);
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height)));
  std::unique_ptr<cairo_t, ContextFree> cr(surface ? cairo_create(surface.get()) : nullptr);
  // Cairo reports failure through an object in an error state, not a null pointer, so both
  // statuses have to be asked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    return unexpected(AssetError::normalise(fmt::format("no drawing context for {}", name)));

  // librsvg fits the document into this rectangle itself, so the context needs no scaling of its
  // own.
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const gboolean drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
  if (error != nullptr) g_error_free(error);
  // Cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(surface.get());
  if (!drawn) return unexpected(AssetError::normalise(fmt::format("rendering {}", name)));

  // Cairo's premultiplied ARGB words, read as RGBA bytes.
  RasterImage picture;
  picture.width = width;
  picture.height = height;
  picture.has_alpha = true;
  picture.pixels.resize(std::size_t{width} * height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are found by the stride, in bytes, which Cairo may make longer than width * 4. The
    // output rows have no padding.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::uint8_t* out = picture.pixels.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      // Each pixel is one word in the machine's byte order with alpha in the top byte, so shifts
      // give the right channels on either byte order. Opaque red, 0xFFFF0000, becomes FF 00 00 FF.
      const std::uint32_t argb = row[x];
      out[4 * x] = static_cast<std::uint8_t>(argb >> 16);
      out[4 * x + 1] = static_cast<std::uint8_t>(argb >> 8);
      out[4 * x + 2] = static_cast<std::uint8_t>(argb);
      out[4 * x + 3] = static_cast<std::uint8_t>(argb >> 24);
    }
  }
  if (auto written = ImageFiles::write(picture, png, false, 0.85); !written) return unexpected(written.error());
  return std::pair{width, height};
}

}  // namespace corvelin::svg_rasteriser::platform

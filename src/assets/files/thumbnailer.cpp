/*
 * Names and writes the thumbnail of an asset's folder, draws waveforms and converts font face
 * records to and from JSON. Looks and waveforms are first drawn as a RasterImage and then go
 * through the same write step, where the picture's alpha flag decides both the file name and the
 * format.
 */
#include "assets/files/thumbnailer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {
namespace {

constexpr const char* kPngName = "thumbnail.png";
constexpr const char* kJpegName = "thumbnail.jpg";
constexpr std::uint32_t kBackground = 0x292525;  // red 37, green 37, blue 41

}  // namespace

// Merely asking for the name changes the folder, because the other file is removed here, before
// anything is written.
std::string Thumbnailer::name_for(bool has_transparency, const std::filesystem::path& folder) {
  const std::string name = has_transparency ? kPngName : kJpegName;
  std::error_code ignored;
  std::filesystem::remove(folder / (has_transparency ? kJpegName : kPngName), ignored);
  return name;
}

Result<std::string, AssetError> Thumbnailer::write(const RasterImage& picture, const std::filesystem::path& folder) {
  std::string name = name_for(picture.has_alpha, folder);
  // Opaque is the negated alpha flag, the same flag that chose the name, so extension and content
  // agree.
  if (auto written = ImageFiles::write(picture, folder / name, !picture.has_alpha, kJpegQuality); !written)
    return unexpected(written.error());
  return name;
}

Result<std::string, AssetError> Thumbnailer::lut(const looks::CubeLUT& look, const std::filesystem::path& folder) {
  return write(looks::CubeLUT::preview(look, 512, 256), folder);
}

RasterImage Thumbnailer::waveform_picture(const std::vector<float>& peaks, std::uint32_t width, std::uint32_t height) {
  RasterImage picture = RasterImage::filled(width, height, kBackground);
  const std::size_t n = peaks.size();
  // Without peaks `n - 1` below would wrap around, and a width under 2 has no room for a bar and
  // its gap.
  if (n == 0 || width < 2) return picture;
  const std::size_t bars = width / 2;
  const double middle = height / 2.0;
  const auto channel = [](double background, double range, double c) {
    return static_cast<std::uint8_t>(std::min(255.0, std::round(background + range * c)));
  };
  for (std::size_t b = 0; b < bars; ++b) {
    const std::size_t from = n * b / bars;
    const std::size_t s = std::min(n - 1, from);
    // Each bar covers at least one peak. With 10 peaks and 256 bars, bar 0 would otherwise end at
    // 10 * 1 / 256 = 0 and be empty.
    const std::size_t e = std::min(n, std::max(from + 1, n * (b + 1) / bars));
    float level = 0;
    for (std::size_t i = s; i < e; ++i)
      if (peaks[i] > level) level = peaks[i];  // NaN and negative peaks never raise it
    // Full scale stops 4 rows short of each edge: at height 128 the half height is 60. The minimum
    // of 1 keeps silence visible.
    const double half = std::max((middle - 4) * level, 1.0);
    const double top = middle - half, bottom = middle + half;
    // Peaks above full scale can reach past the picture, so the rows are cut to 0 and the height.
    const auto first = static_cast<std::int64_t>(std::max(std::floor(top), 0.0));
    const auto end = static_cast<std::int64_t>(std::min(std::ceil(bottom), static_cast<double>(height)));
    for (std::int64_t y = first; y < end; ++y) {
      // The share of row y that the bar covers. For a bar from 26.54 down, row 26 gets 0.46.
      const double c = std::clamp(std::min(bottom, y + 1.0) - std::max(top, static_cast<double>(y)), 0.0, 1.0);
      // Bar b is drawn in column 2b, and the odd columns keep the background. Alpha stays at the
      // 255 set by the fill.
      std::uint8_t* pixel = picture.pixels.data() + (static_cast<std::size_t>(y) * width + 2 * b) * 4;
      // Background plus range gives the full bar colour 224, 226, 230 at coverage 1.
      pixel[0] = channel(37, 187, c);
      pixel[1] = channel(37, 189, c);
      pixel[2] = channel(41, 189, c);
    }
  }
  return picture;
}

Result<std::string, AssetError> Thumbnailer::waveform(const std::vector<float>& peaks,
                                                      const std::filesystem::path& folder, std::uint32_t width,
                                                      std::uint32_t height) {
  return write(waveform_picture(peaks, width, height), folder);
}

Result<FontFace, DecodeError> JsonCodec<FontFace>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  FontFace face;
  face.postScriptName = TRY(o.req<std::string>("postScriptName"));
  face.family = TRY(o.req<std::string>("family"));
  // The key is required even though its text may be empty.
  face.style = TRY(o.req<std::string>("style"));
  return face;
}

Json JsonCodec<FontFace>::write(const FontFace& face) {
  return Json::from(
      ObjOut().put("postScriptName", face.postScriptName).put("family", face.family).put("style", face.style));
}

}  // namespace corvelin

#pragma once
// The thumbnail file of an asset's folder: "thumbnail.png" for a transparent picture, "thumbnail.jpg" for an
// opaque one, never both; the drawn thumbnails of looks and sounds; and the record of one face of a font file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_error.h"
#include "assets/files/cube_lut.h"
#include "assets/files/raster_image.h"
#include "core/json/json_codec.h"
#include "core/result.h"

namespace corvelin {

struct Thumbnailer {
  static constexpr double kJpegQuality = 0.85;

  // The name for a picture with or without transparency; the folder's file of the other name is removed (a
  // failed removal is ignored).
  static std::string name_for(bool has_transparency, const std::filesystem::path& folder);
  // Writes the picture as the folder's thumbnail and gives its file name.
  static Result<std::string, AssetError> write(const RasterImage& picture, const std::filesystem::path& folder);
  // The look's before/after preview strip, 512 by 256.
  static Result<std::string, AssetError> lut(const looks::CubeLUT& look, const std::filesystem::path& folder);
  // Bars of the sound's peak levels (0 silence, 1 full scale) in every other column of an opaque picture.
  static Result<std::string, AssetError> waveform(const std::vector<float>& peaks, const std::filesystem::path& folder,
                                                  std::uint32_t width, std::uint32_t height);
  // The waveform picture itself.
  static RasterImage waveform_picture(const std::vector<float>& peaks, std::uint32_t width, std::uint32_t height);
};

struct FontFace {
  std::string postScriptName;
  std::string family;
  std::string style;  // empty when the face names none

  friend bool operator==(const FontFace&, const FontFace&) = default;
};

template <>
struct JsonCodec<FontFace> {
  static Result<FontFace, DecodeError> read(const Json& j);
  static Json write(const FontFace& face);
};

}  // namespace corvelin

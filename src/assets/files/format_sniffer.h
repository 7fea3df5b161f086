#pragma once
// What a library file really is, whatever its name says: decided from its first bytes, with the extension as
// tie-breaker and fallback, and Lottie animations found inside JSON files.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core/json/enum_words.h"

namespace corvelin {

enum class AssetFormat {
  wav,
  aiff,
  mp3,
  m4a,
  caf,
  flac,
  ogg,
  mov,
  mp4,
  webm,
  gif,
  webp,
  png,
  jpeg,
  heic,
  tiff,
  svg,
  lottie,
  ttf,
  otf,
  ttc,
  woff,
  woff2,
  cube,
  unknown,
};

template <>
struct EnumWords<AssetFormat> {
  using W = EnumWord<AssetFormat>;
  static constexpr std::string_view type_name = "AssetFormat";
  static constexpr std::array words = {
      W{AssetFormat::wav, "wav"},         W{AssetFormat::aiff, "aiff"},   W{AssetFormat::mp3, "mp3"},
      W{AssetFormat::m4a, "m4a"},         W{AssetFormat::caf, "caf"},     W{AssetFormat::flac, "flac"},
      W{AssetFormat::ogg, "ogg"},         W{AssetFormat::mov, "mov"},     W{AssetFormat::mp4, "mp4"},
      W{AssetFormat::webm, "webm"},       W{AssetFormat::gif, "gif"},     W{AssetFormat::webp, "webp"},
      W{AssetFormat::png, "png"},         W{AssetFormat::jpeg, "jpeg"},   W{AssetFormat::heic, "heic"},
      W{AssetFormat::tiff, "tiff"},       W{AssetFormat::svg, "svg"},     W{AssetFormat::lottie, "lottie"},
      W{AssetFormat::ttf, "ttf"},         W{AssetFormat::otf, "otf"},     W{AssetFormat::ttc, "ttc"},
      W{AssetFormat::woff, "woff"},       W{AssetFormat::woff2, "woff2"}, W{AssetFormat::cube, "cube"},
      W{AssetFormat::unknown, "unknown"},
  };
};

struct FormatSniffer {
  // No more of a file than this is examined.
  static constexpr std::size_t kHeadBytes = 4096;

  // The format of a file on disk; one that cannot be opened is judged by its extension.
  static AssetFormat format_of(const std::filesystem::path& path);
  // The format the file's bytes show, the extension only breaking ties: unknown when they show none, so that a
  // download cannot pass for what its name says (a web page saved as "original.png").
  static AssetFormat format_shown(const std::filesystem::path& path);
  // The format from the first bytes; the extension (without its dot, any case) breaks ties and is the fallback.
  static AssetFormat format_head(std::string_view head, std::string_view extension);
  // The same without the fallback: unknown when the bytes show no format.
  static AssetFormat format_shown_by_head(std::string_view head, std::string_view extension);
  // The format an extension (without its dot, any case) stands for; none gives lottie.
  static AssetFormat from_extension(std::string_view extension);
  // Whether the file is a JSON object with a "layers" array and the keys "fr" and "op".
  static bool is_lottie(const std::filesystem::path& path);
  // Whether the format holds pixels (GIF, WebP, PNG, JPEG, HEIC, TIFF): a picture read by its size, not drawn
  // from a description as SVG is.
  static bool is_raster(AssetFormat format);

 private:
  static AssetFormat sniff(const std::filesystem::path& path, bool name_decides);
};

}  // namespace corvelin

#pragma once
// Every original the library fetches or takes in is normalised once: inspected by its content's format,
// converted when the editor can't use it as it is (animated pictures and undecodable movies to
// "normalised.mov", vector and TIFF pictures to "normalised.png", sound to a 48 kHz "normalised.wav" when
// needed), measured, given a thumbnail, and described by a NormalisedAsset record. Every file written into the
// destination takes its final name only once complete.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_error.h"
#include "assets/files/format_sniffer.h"
#include "assets/files/platform/media_probe.h"
#include "assets/files/thumbnailer.h"
#include "assets/normalise/alpha_video_writer.h"
#include "core/json/json_codec.h"
#include "core/model/media_item.h"
#include "core/result.h"
#include "media/analysis_model/analysis_results.h"
#include "media/io/ffmpeg/locate.h"

namespace corvelin {

class AnimatedImage;

struct NormalisedAsset {
  AssetFormat format = AssetFormat::unknown;  // of the source, not of the converted file
  std::optional<std::string> file;            // the converted file's name; none when the source is used as it is
  std::optional<std::string> thumbnail;
  std::optional<std::string> peaks;
  std::optional<Loudness> loudness;
  std::optional<MediaKind> media_kind;
  std::optional<double> duration;  // seconds
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<double> frame_rate;
  bool has_alpha = false;
  bool has_audio = false;
  bool has_video = false;
  std::vector<FontFace> fonts;

  friend bool operator==(const NormalisedAsset&, const NormalisedAsset&) = default;
};

// "format", "file", "thumbnail", "peaks", "loudness", "mediaKind", "duration", "width", "height", "frameRate",
// "hasAlpha", "hasAudio", "hasVideo", "fonts"; absent optional values are left out.
template <>
struct JsonCodec<NormalisedAsset> {
  static Result<NormalisedAsset, DecodeError> read(const Json& j);
  static Json write(const NormalisedAsset& asset);
};

struct AssetNormaliserSettings {
  std::optional<av::ffmpeg::FFmpeg> ffmpeg;  // none when no ffmpeg was found
  std::uint32_t raster_size = 2048;          // longest side of rasterised SVG drawings
  bool register_fonts = true;
  AlphaVideoWriter::Options movies;  // how animated pictures' movies are encoded
};

class AssetNormaliser {
 public:
  static constexpr double kLongestKeptSound = 1200;  // seconds: longer sounds are analysed, never converted

  explicit AssetNormaliser(AssetNormaliserSettings settings) : settings_(std::move(settings)) {}

  // Creates the destination, then normalises the source, or else the first extra file that normalises; the
  // source's error when none does.
  Result<NormalisedAsset, AssetError> normalise(const std::filesystem::path& source,
                                                const std::filesystem::path& destination,
                                                const std::vector<std::filesystem::path>& extra_files,
                                                bool shared_source) const;
  // One file, by the format of its content.
  Result<NormalisedAsset, AssetError> normalise_one(const std::filesystem::path& source,
                                                    const std::filesystem::path& destination, bool shared_source) const;

  // A picture used as it is: measured and given a thumbnail.
  Result<NormalisedAsset, AssetError> still(const std::filesystem::path& source, AssetFormat format,
                                            const std::filesystem::path& destination) const;
  // A movie's record from its facts, with a poster thumbnail at 40% of its length.
  NormalisedAsset video(const std::filesystem::path& source, AssetFormat format,
                        const media_probe::platform::VideoInfo& facts, const std::optional<std::string>& converted,
                        const std::filesystem::path& destination) const;
  // A movie this build can't decode, converted by ffmpeg into "normalised.mov".
  Result<NormalisedAsset, AssetError> transcoded(const std::filesystem::path& source, AssetFormat format,
                                                 std::string_view format_name, std::optional<bool> alpha,
                                                 const std::filesystem::path& destination) const;

 private:
  Result<NormalisedAsset, AssetError> animated(const AnimatedImage& image, AssetFormat format,
                                               const std::filesystem::path& destination) const;
  Result<NormalisedAsset, AssetError> tiff(const std::filesystem::path& source,
                                           const std::filesystem::path& destination) const;
  Result<NormalisedAsset, AssetError> svg(const std::filesystem::path& source,
                                          const std::filesystem::path& destination) const;
  Result<NormalisedAsset, AssetError> font(const std::filesystem::path& source, AssetFormat format,
                                           const std::filesystem::path& destination) const;
  Result<NormalisedAsset, AssetError> lut(const std::filesystem::path& source,
                                          const std::filesystem::path& destination) const;
  Result<NormalisedAsset, AssetError> sound(const std::filesystem::path& source, AssetFormat format,
                                            const std::filesystem::path& destination, bool shared_source) const;

  AssetNormaliserSettings settings_;
};

}  // namespace corvelin

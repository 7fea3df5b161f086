#pragma once
// The few facts the library keeps of a picture or a movie: size, length, rate, alpha, and whether a decoder here
// reads it. Both probes read through the media layer's own probes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "assets/asset_error.h"
#include "core/result.h"

namespace corvelin::media_probe::platform {

struct ImageInfo {
  std::int64_t width = 0;  // pixels, as displayed; at least 1
  std::int64_t height = 0;
  std::uint64_t frame_count = 1;  // more than 1 for animated pictures
  bool has_alpha = false;

  friend bool operator==(const ImageInfo&, const ImageInfo&) = default;
};

struct VideoInfo {
  double duration = 0;     // seconds; 0 when unknown or not finite
  std::int64_t width = 0;  // the first video track's displayed size; 0 by 0 without video
  std::int64_t height = 0;
  std::optional<double> frame_rate;  // the first video track's nominal rate, when above 0
  // Only when the first video track can't be decoded here: its first description's four-character code, or
  // "????" without one.
  std::optional<std::string> codec;
  bool has_video = false;
  bool has_audio = false;
  bool has_alpha = false;

  friend bool operator==(const VideoInfo&, const VideoInfo&) = default;
};

// The largest picture file whose pictures are counted, and that a scan of a folder takes: a larger one would
// cost its size in memory to read, and no picture a person uses comes near it.
inline constexpr std::uint64_t kLargestProbedPicture = 256ull << 20;

// None when no picture reader here knows the file or its size is missing or 0. Its header alone is read, and
// only a GIF's pictures are read through to count them (at most kLargestProbedPicture bytes).
std::optional<ImageInfo> image(const std::filesystem::path& path);
// The movie's facts, or the reader's sentence when it doesn't open.
Result<VideoInfo, AssetError> video(const std::filesystem::path& path);

// A probed number as a whole number: present only when it is whole and below 9.2 × 10^18 in magnitude.
std::optional<std::int64_t> whole_number(double value);

}  // namespace corvelin::media_probe::platform

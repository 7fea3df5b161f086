#pragma once
// The frames of an animated GIF, WebP or PNG and how long each shows, read one frame at a time onto the
// animation's canvas: GIF through giflib (disposal and transparency composited by us), WebP through libwebp's
// animation decoder, APNG through libavformat and libavcodec. Animations too large to decode safely are refused
// before anything large is allocated.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/asset_error.h"
#include "assets/files/platform/media_probe.h"
#include "assets/normalise/alpha_video_writer.h"
#include "core/result.h"

namespace corvelin {

class AnimatedImage {
 public:
  enum class Container { gif, webp, apng };

  // Limits past which a picture is refused with "can't read {}".
  static constexpr std::uint32_t kLargestSide = 16384;
  static constexpr std::uint64_t kLargestCanvas = std::uint64_t{1} << 28;  // pixels
  static constexpr std::size_t kMostFrames = 10'000;
  static constexpr std::uint64_t kMostDecodedPixels = std::uint64_t{1} << 34;  // over all frames
  static constexpr std::size_t kLargestFile = std::size_t{256} << 20;

  // The container is known from the first bytes. "can't read {}" for a file that isn't one of the three, is
  // damaged before its last frame record or too large; "{} has no frames" for one without frames.
  static Result<AnimatedImage, AssetError> open(const std::filesystem::path& path);
  // The same over bytes in memory; `name` names the picture in messages.
  static Result<AnimatedImage, AssetError> read(std::string bytes, std::string name);

  // A frame's display time: the unclamped delay when it is at least 0.02 s, else the clamped one when it is,
  // else 0.1 s. Not-a-number counts as absent.
  static double delay(std::optional<double> unclamped, std::optional<double> clamped);

  Container container() const { return container_; }
  std::size_t count() const { return delays_.size(); }
  const std::vector<double>& delays() const { return delays_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // Decodes the frames in order onto the canvas (straight RGBA, width × height), handing each to `take`; a frame
  // that can't be made is handed as none. Stops early when `take` returns false.
  void frames(const std::function<bool(std::size_t index, const std::optional<RgbaView>& frame)>& take) const;

  // Every frame as a movie with alpha at `movie`, frame i shown from the sum of the delays before it; no file is
  // left behind on failure. The movie's facts in the video probe's form.
  Result<media_probe::platform::VideoInfo, AssetError> write_hevc_with_alpha(
      const std::filesystem::path& movie, AlphaVideoWriter::Options options = {}) const;

 private:
  AnimatedImage() = default;

  Container container_ = Container::gif;
  std::string bytes_;
  std::string name_;
  std::vector<double> delays_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace corvelin

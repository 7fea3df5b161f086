#pragma once
// Pictures with transparency to a QuickTime movie with an alpha channel: each picture is scaled to fit the
// movie's frame, centred on a transparent canvas and handed to the media layer's encoded movie writer. This
// build's HEVC encoder has no alpha layer, so the movie is ProRes 4444 with (straight) alpha.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "assets/asset_error.h"
#include "core/result.h"
#include "media/io/encode/encoded_movie_writer.h"

namespace corvelin {

// A picture in straight (not premultiplied) RGBA, rows top first, no padding.
struct RgbaView {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class AlphaVideoWriter {
 public:
  struct Options {
    // How long an encoder that takes no more pictures is waited for.
    std::chrono::milliseconds ready_limit = std::chrono::minutes(2);
    av::SessionFactory sessions;  // the encoder's own when empty
  };

  // Frame time stamps are kept in this many ticks a second.
  static constexpr std::int64_t kTimeScale = 6000;

  // Removes any file at the path. The size is rounded up to even numbers, at least 2.
  static Result<std::unique_ptr<AlphaVideoWriter>, AssetError> create(const std::filesystem::path& path,
                                                                      std::uint32_t width, std::uint32_t height,
                                                                      double quality, Options options);
  static Result<std::unique_ptr<AlphaVideoWriter>, AssetError> create(const std::filesystem::path& path,
                                                                      std::uint32_t width, std::uint32_t height,
                                                                      double quality) {
    return create(path, width, height, quality, Options{});
  }

  // Draws the picture scaled to fit and centred, and appends it at `seconds` (kept in whole ticks).
  Result<void, AssetError> append_image(const RgbaView& image, double seconds);
  Result<void, AssetError> finish(double end_seconds);
  // Stops writing and deletes the file.
  void cancel();

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint64_t frames() const { return frames_; }

  // `side` rounded up to an even number, at least 2.
  static std::uint32_t even_side(std::uint32_t side);
  // The picture drawn into a transparent BGRA canvas: scaled by min(width ÷ image width, height ÷ image height)
  // and centred.
  static std::vector<std::uint8_t> fit_bgra(const RgbaView& image, std::uint32_t width, std::uint32_t height);

 private:
  AlphaVideoWriter(std::filesystem::path path, std::uint32_t width, std::uint32_t height, Options options)
      : path_(std::move(path)), width_(width), height_(height), options_(std::move(options)) {}

  std::filesystem::path path_;
  std::uint32_t width_;
  std::uint32_t height_;
  Options options_;
  std::unique_ptr<av::EncodedMovieWriter> writer_;
  std::uint64_t frames_ = 0;
  bool stopped_ = false;
};

}  // namespace corvelin

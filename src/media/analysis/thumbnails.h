#pragma once
// Thumbnail strips for the thumbnail analysis job: a movie's frames every interval, or one scaled still,
// written as JPEG files "t00000.jpg", "t00001.jpg", ... into a folder.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/analysis_model/analysis_results.h"
#include "media/io/facts/media_error.h"

namespace corvelin::av::platform::thumbnails {

// 8-bit pixels to write, four bytes a pixel in `order`, colours premultiplied by alpha, rows top first.
struct Bitmap {
  enum class Order { rgba, bgra };

  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Order order = Order::rgba;
  bool has_alpha = false;
};

// Returns an error when the work must stop; called before each frame.
using StopCheck = std::function<Result<void, MediaError>()>;
// Takes the fraction done.
using Progress = std::function<void(double)>;

struct SecondsRange {
  double start = 0;
  double duration = 0;
};

// "t", the index with at least five digits, ".jpg".
std::string thumbnail_name(std::size_t index);

// A frame every `interval` seconds over the range (the whole movie without one), `width` pixels wide and upright.
// A time whose frame can't be read takes the picture of its nearest neighbour, the earlier one on a tie.
Result<ThumbnailStrip, MediaError> filmstrip(const std::filesystem::path& path, std::int64_t width,
                                             const std::filesystem::path& folder, const StopCheck& check,
                                             const Progress& progress, double interval,
                                             std::optional<SecondsRange> range = std::nullopt);

// The upright still scaled to `width` pixels across, as "t00000.jpg"; its interval is 0.
Result<ThumbnailStrip, MediaError> image_thumbnail(const std::filesystem::path& path, std::int64_t width,
                                                   const std::filesystem::path& folder);

// A JPEG of quality 70; transparency is flattened onto black.
Result<void, MediaError> write_jpeg(const Bitmap& image, const std::filesystem::path& path);
// The same at `quality`, from 0 to 100.
Result<void, MediaError> write_jpeg(const Bitmap& image, const std::filesystem::path& path, int quality);

}  // namespace corvelin::av::platform::thumbnails

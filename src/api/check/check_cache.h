#pragma once
// The measured frames of earlier checks, kept on disk so that an unchanged stretch is never rendered twice. The
// timeline is cut into pieces on a 10-second grid; each piece's statistics live in "{key}.stats", where the key
// is the SHA-256 of everything that decides how the piece looks (its window of the video tracks, the media they
// play and which of its analysis results are ready, the width and the pass). The folder is kept under 256 MiB,
// least recently used first. Every fault of the cache is a miss: the piece is simply rendered again.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/errors/service_error.h"
#include "core/checks/frame_stats.h"
#include "core/result.h"
#include "core/time/time_range.h"

namespace corvelin {
struct Project;
}
namespace corvelin::seams {
class AnalysisSource;
}

namespace corvelin {

// Renders the ranges (merged, sorted) and measures every frame of them, in time order.
using CheckRender = std::function<Result<std::vector<FrameStats>, ServiceError>(const std::vector<TimeRange>&)>;

struct CheckCache {
  std::filesystem::path folder;

  // The folder is kept at or below this many bytes after every scan that measured something.
  static constexpr std::uint64_t kBudget = std::uint64_t{256} << 20;
  // The version of the key document; files of other versions are never read and age out.
  static constexpr std::int64_t kVersion = 1;

  // All statistics of the ranges, piece after piece: cached pieces are read back, the others rendered with
  // one call of `render` (the missing pieces merged), saved, and the folder trimmed. Only the render's error
  // comes back; then nothing is saved.
  Result<std::vector<FrameStats>, ServiceError> scan(const Project& project, seams::AnalysisSource& analysis,
                                                     const std::vector<TimeRange>& ranges, std::int64_t width,
                                                     bool scanlines, const CheckRender& render) const;

  // The piece's key: 64 lowercase hexadecimal digits.
  std::string key(const TimeRange& piece, const Project& project, seams::AnalysisSource& analysis, std::int64_t width,
                  bool scanlines) const;
  // The piece's statistics, refreshing the file's modification time; none for a missing or damaged file.
  std::optional<std::vector<FrameStats>> load(const std::string& key) const;
  // Writes the piece's file atomically; failures are ignored.
  void save(const std::vector<FrameStats>& frames, const std::string& key) const;
  // Removes the oldest entries while the folder holds more than the budget; failures are ignored.
  void evict() const;

  std::filesystem::path file(const std::string& key) const { return folder / (key + ".stats"); }

  // The stored layout: a 32-bit count, then per frame its time, four doubles, the columns and the two byte
  // strings with 32-bit lengths, all little-endian.
  static std::vector<std::uint8_t> encode(const std::vector<FrameStats>& frames);
  // None unless the bytes are exactly such a layout.
  static std::optional<std::vector<FrameStats>> decode(std::span<const std::uint8_t> bytes);
};

}  // namespace corvelin

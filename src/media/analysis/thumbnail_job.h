#pragma once
// The thumbnail strip of a media item: one picture of a still, or a picture every interval of a movie, and
// "strip.json" naming them, written into a cache entry's folder for the timeline to draw.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/model/media_item.h"
#include "core/result.h"
#include "core/time/time_range.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class JobContext;

struct ThumbnailJob {
  // A still gets one picture and never speaks to the context; anything else gets a strip over `range` (the
  // whole file without one), checking for cancellation before each picture and reporting progress. The
  // picture makers' errors come back unchanged; a failed "strip.json" write as io_error.
  static Result<void, MediaError> run(const std::filesystem::path& source, MediaKind kind, std::int64_t width,
                                      const std::filesystem::path& folder, JobContext& context, double interval,
                                      std::optional<TimeRange> range);
};

}  // namespace corvelin

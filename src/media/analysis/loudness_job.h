#pragma once
// The loudness of a media item's sound after ITU-R BS.1770 / EBU R 128: integrated loudness, true peak and
// loudness range, stored as "loudness.json" in a cache entry's folder.

#include <filesystem>
#include <optional>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/analysis_model/analysis_results.h"
#include "media/io/facts/media_error.h"

namespace corvelin {

class JobContext;

namespace av::audio {
class AudioReader;
}

struct LoudnessJob {
  // Measures the file's sound (its range, when given) and writes "loudness.json" into `folder`. Measuring
  // errors come back unchanged, a write error as io_error.
  static Result<void, MediaError> run(const std::filesystem::path& source, const std::filesystem::path& folder,
                                      JobContext& context, std::optional<TimeRange> range);

  // The loudness of the sound at its own rate and channels, a mono sound measured as two equal channels. The
  // meter is fed in batches of 32,768 frames; every 256th block checks for cancellation and, when the reader
  // knows its duration, reports progress.
  static Result<Loudness, MediaError> measure(const std::filesystem::path& source, JobContext& context,
                                              std::optional<TimeRange> range);
  // The same over an open reader, to its end.
  static Result<Loudness, MediaError> measure(av::audio::AudioReader& reader, JobContext& context);
};

}  // namespace corvelin

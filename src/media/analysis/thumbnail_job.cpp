/*
 * Makes the thumbnails of one media item and records them in "strip.json". The kind alone picks
 * the picture maker, whose pictures go into the folder first; the strip it returns is written
 * last, so a run that is stopped or fails on a picture returns before writing that file.
 */
#include "media/analysis/thumbnail_job.h"

#include "core/files/media_io.h"
#include "media/analysis/io_error.h"
#include "media/analysis/thumbnails.h"
#include "media/jobs/job_context.h"

namespace corvelin {

Result<void, MediaError> ThumbnailJob::run(const std::filesystem::path& source, MediaKind kind, std::int64_t width,
                                           const std::filesystem::path& folder, JobContext& context, double interval,
                                           std::optional<TimeRange> range) {
  namespace thumbnails = av::platform::thumbnails;
  Result<ThumbnailStrip, MediaError> strip = [&]() -> Result<ThumbnailStrip, MediaError> {
    if (kind == MediaKind::image) return thumbnails::image_thumbnail(source, width, folder);
    std::optional<thumbnails::SecondsRange> seconds;
    // The picture maker takes plain seconds; without a range it is left to cover the whole movie.
    if (range) seconds = thumbnails::SecondsRange{range->start.seconds(), range->duration.seconds()};
    return thumbnails::filmstrip(
        source, width, folder, [&] { return context.check_cancellation(); },
        [&](double fraction) { context.progress(fraction); }, interval, seconds);
  }();
  if (!strip) return unexpected(std::move(strip).error());
  auto written = media_io::CacheJSON<ThumbnailStrip>::write(*strip, folder / "strip.json");
  if (!written) return unexpected(io_error(written.error()));
  return {};
}

}  // namespace corvelin

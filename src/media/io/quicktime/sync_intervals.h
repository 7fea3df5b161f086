#pragma once
// Where a reader of a picture track can start: the stretches from one sync sample to the next in presentation
// time. A reader that must show a time inside a stretch decodes from the stretch's start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/time/time_range.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::av {

// Sorted by start, on the track's presentation time (its media time moved by the edit list: empty edits delay it,
// the first shown edit's media time becomes 0); the last stretch ends with the track's last sample. None when
// every sample is a sync sample (a reader may start anywhere) or the track has no samples.
std::optional<std::vector<TimeRange>> sync_intervals(const quicktime::Track& track, std::uint32_t movie_timescale);

// The same for the first video track of a movie file; none when the file doesn't read or has no video track.
std::optional<std::vector<TimeRange>> read_sync_intervals(const std::filesystem::path& path);

}  // namespace corvelin::av

/*
 * Turns a track's sync samples into stretches of presentation time. Each sample's decode time is
 * shifted by its composition offset and the edit list and converted to flicks; the sync samples'
 * times are then sorted, and each stretch runs to the next one. The file reader applies this to
 * the first video track only.
 */
#include "media/io/quicktime/sync_intervals.h"

#include <algorithm>
#include <limits>

#include "core/numeric/saturating.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av {

namespace {

// Units of a time scale in flicks, the nearest flick (halves away from zero), saturating.
std::int64_t flicks(__int128 units, std::uint32_t timescale) {
  // Callers must rule out a zero time scale, since it divides here. Division truncates toward
  // zero, so half is added with the value's own sign: 7 / 2 becomes 4 and -7 / 2 becomes -4.
  const __int128 scaled = units * Time::per_second;
  const __int128 half = timescale / 2;
  const __int128 rounded = scaled >= 0 ? (scaled + half) / timescale : (scaled - half) / timescale;
  return saturating_narrow(rounded);
}

}  // namespace

std::optional<std::vector<TimeRange>> sync_intervals(const quicktime::Track& track, std::uint32_t movie_timescale) {
  const quicktime::SampleTable& table = track.samples;
  if (!table.sync_samples || table.times.empty() || track.media_timescale == 0) return std::nullopt;

  std::int64_t media_start = 0;
  std::int64_t delay = 0;  // flicks of empty edits before the media
  // A negative media time marks an empty edit, whose duration counts in the movie's time scale.
  // Edits after the first one with media are not looked at.
  for (const quicktime::Edit& edit : track.edits) {
    if (edit.media_time >= 0) {
      media_start = edit.media_time;
      break;
    }
    if (movie_timescale != 0) delay += flicks(edit.duration, movie_timescale);
  }
  auto shown = [&](std::size_t sample) {
    const __int128 offset = sample < table.composition_offsets.size() ? table.composition_offsets[sample] : 0;
    return Time{flicks(__int128{table.times[sample]} + offset - media_start, track.media_timescale)} + Time{delay};
  };

  Time end = Time{std::numeric_limits<std::int64_t>::min()};
  // Every sample is tried because composition offsets can make one that isn't last in decode order
  // end last.
  for (std::size_t i = 0; i < table.times.size(); ++i) {
    const std::uint64_t length = i < table.durations.size() ? table.durations[i] : 0;
    end = std::max(end, shown(i) + Time{flicks(length, track.media_timescale)});
  }
  std::vector<Time> starts;
  starts.reserve(table.sync_samples->size());
  for (std::uint32_t sample : *table.sync_samples)
    if (sample < table.times.size()) starts.push_back(shown(sample));
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());

  std::vector<TimeRange> intervals;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    // The last stretch has no successor and ends with the track; stretches without length are
    // dropped.
    const Time stop = i + 1 < starts.size() ? starts[i + 1] : std::max(end, starts[i]);
    if (stop > starts[i]) intervals.push_back({starts[i], stop - starts[i]});
  }
  return intervals;
}

std::optional<std::vector<TimeRange>> read_sync_intervals(const std::filesystem::path& path) {
  auto movie = quicktime::Movie::read(path);
  if (!movie) return std::nullopt;
  for (const quicktime::Track& track : movie->tracks)
    if (track.handler == quicktime::fourcc("vide")) return sync_intervals(track, movie->timescale);
  return std::nullopt;
}

}  // namespace corvelin::av

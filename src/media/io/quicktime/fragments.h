#pragma once
// One track's part of a movie fragment (`traf`), as the fragment scan reads it before merging it into the
// track's sample table.

#include <cstdint>
#include <optional>
#include <vector>

namespace corvelin::av::quicktime {

// The samples of one `trun`, stored back to back from `offset`.
struct FragmentRun {
  std::uint64_t offset = 0;
  std::uint32_t first_sample = 0;  // within the fragment
  std::uint32_t sample_count = 0;

  friend bool operator==(const FragmentRun&, const FragmentRun&) = default;
};

struct TrackFragment {
  std::optional<std::int64_t> base_decode_time;  // from `tfdt`
  std::vector<std::uint64_t> durations;
  std::vector<std::int64_t> composition_offsets;
  std::vector<std::uint32_t> sizes;
  std::vector<bool> sync;
  std::vector<FragmentRun> runs;
  std::int64_t total_duration = 0;
  std::uint32_t track_id = 0;
  std::uint32_t description_index = 0;  // 0-based

  friend bool operator==(const TrackFragment&, const TrackFragment&) = default;
};

}  // namespace corvelin::av::quicktime

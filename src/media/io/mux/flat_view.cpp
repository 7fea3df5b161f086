/*
 * Rebuilds the index of a fragmented movie as one plain `moov`, with the chunk offsets shifted by
 * the length of the head that will precede the file. The reader supplies the sample tables,
 * flat_index turns each usable video track into a `trak`, and flat_view joins the result with the
 * `ftyp` and `mdat` header. The head contains the index and the index contains offsets that depend
 * on the head's length, so flat_view rebuilds it until the length it assumed is the length it
 * gets. A box that can't be built ends the attempt with no view.
 */
#include "media/io/mux/flat_view.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "core/numeric/saturating.h"
#include "media/io/mux/boxes.h"
#include "media/io/mux/movie_index.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::av::mux {
namespace {

using quicktime::fourcc;

// The flat `moov` with every chunk offset moved by `base`; none when a builder refuses.
std::optional<Bytes> flat_index(const quicktime::Movie& movie, std::uint64_t base) {
  const std::uint32_t movie_scale = std::max<std::uint32_t>(movie.timescale, 1);
  // The first place is kept for `mvhd`, which needs the longest track duration and so is built
  // after the tracks.
  std::vector<Bytes> children(1);
  std::uint32_t longest = 0;
  for (const quicktime::Track& track : movie.tracks) {
    const quicktime::SampleTable& table = track.samples;
    if (track.handler != fourcc("vide") || table.times.empty() || track.descriptions.empty()) continue;
    std::vector<Bytes> tables;
    const std::vector<std::int64_t> durations(table.durations.begin(), table.durations.end());
    auto time_to_sample = stts(durations);
    if (!time_to_sample) return std::nullopt;
    tables.push_back(std::move(*time_to_sample));
    // The composition table is left out when every sample is presented at its decode time.
    if (std::any_of(table.composition_offsets.begin(), table.composition_offsets.end(),
                    [](std::int64_t o) { return o != 0; })) {
      auto offsets = ctts(table.composition_offsets, 0);
      if (!offsets) return std::nullopt;
      tables.push_back(std::move(*offsets));
    }
    if (table.sync_samples) {
      std::vector<std::uint32_t> numbers;
      // The reader counts samples from 0, `stss` from 1: samples 0 and 30 are stored as 1 and 31.
      for (const std::uint32_t sample : *table.sync_samples) numbers.push_back(sample + 1);
      auto sync = stss(numbers);
      if (!sync) return std::nullopt;
      tables.push_back(std::move(*sync));
    }
    std::vector<ChunkEntry> chunks;
    for (const auto& chunk : table.chunks) chunks.push_back({chunk.offset, chunk.sample_count});
    // A constant size other than 0 holds for every sample. With 0 the sizes come from the list,
    // and a sample beyond its end gets 0, so there is still one size for each sample time.
    std::vector<std::uint32_t> sizes(table.times.size(), table.constant_size);
    if (table.constant_size == 0)
      for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] = i < table.sizes.size() ? table.sizes[i] : 0;
    auto chunk_boxes = chunk_tables(chunks, std::span<const std::uint32_t>(sizes), 0, 0, base);
    if (!chunk_boxes) return std::nullopt;
    for (auto& box : *chunk_boxes) tables.push_back(std::move(box));

    std::optional<std::vector<EditEntry>> edits;
    std::uint64_t duration = 0;
    // With edits the track lasts as long as their sum, already in movie units. Without them the
    // media duration is converted: 90000 units at 30000 a second in a movie scale of 600 give 600
    // * 90000 / 30000 = 1800.
    if (!track.edits.empty()) {
      edits.emplace();
      for (const auto& edit : track.edits) {
        edits->push_back({edit.duration, edit.media_time});
        duration += edit.duration;
      }
    } else {
      const double media_scale = std::max<std::uint32_t>(track.media_timescale, 1);
      duration = round_half_away<std::uint64_t>(static_cast<double>(movie_scale) *
                                                static_cast<double>(track.media_duration) / media_scale);
    }
    // Only the first description is carried over, its body wrapped again in a box of its own
    // format code.
    const auto& description = track.descriptions.front();
    auto entry = bx(description.format, description.body);
    if (!entry) return std::nullopt;
    TrackBoxInput input;
    input.creation_time = static_cast<std::uint32_t>(movie.creation_time);
    input.file_type = MovieFileType::quick_time_movie;
    input.track_id = track.track_id;
    input.media_time_scale = std::max<std::uint32_t>(track.media_timescale, 1);
    input.media_duration = static_cast<std::uint32_t>(track.media_duration);
    input.edits = edits;
    input.track_duration = static_cast<std::uint32_t>(duration);
    input.width = round_half_away<std::uint32_t>(track.width);
    input.height = round_half_away<std::uint32_t>(track.height);
    input.transform = track.transform;
    input.sample_entry = *entry;
    input.sample_tables = tables;
    auto built = track_box(input);
    if (!built) return std::nullopt;
    longest = std::max(longest, built->duration);
    children.push_back(std::move(built->trak));
  }
  std::uint32_t largest_id = 0;
  // Runs over all tracks, including those skipped above, so the next ID is larger than any the
  // recording uses.
  for (const auto& track : movie.tracks) largest_id = std::max(largest_id, track.track_id);
  children[0] = mvhd(static_cast<std::uint32_t>(movie.creation_time), movie_scale, longest, largest_id + 1);
  auto index = container(fourcc("moov"), children);
  if (!index) return std::nullopt;
  return std::move(*index);
}

}  // namespace

std::optional<FlatView> flat_view(const std::filesystem::path& path) {
  const auto movie = quicktime::Movie::read(path);
  // Without fragment defaults the movie is already plain and needs no view.
  if (!movie || movie->extends.empty()) return std::nullopt;
  std::error_code failed;
  const std::uint64_t length = std::filesystem::file_size(path, failed);
  if (failed) return std::nullopt;
  const Bytes type = ftyp(MovieFileType::quick_time_movie);
  std::uint64_t head_length = 0;
  // The first pass assumes a head of 0 bytes and serves to measure. With a 20-byte `ftyp` and a
  // 1000-byte index it gives 20 + 1000 + 16 = 1036; the second pass builds with 1036 and is done
  // if the index is still 1000 bytes. The third is for an index whose size changed with the larger
  // offsets.
  for (int pass = 0; pass < 3; ++pass) {
    auto index = flat_index(*movie, head_length);
    if (!index || index->size() < 8) return std::nullopt;
    const std::uint64_t settled = type.size() + index->size() + 16;
    if (settled == head_length) {
      FlatView view;
      view.head = type;
      put_bytes(view.head, *index);
      put_bytes(view.head, *mdat_header(length, true));
      // Drops the 8-byte box header; the size check above keeps this start within the index.
      view.index_payload.assign(index->begin() + 8, index->end());
      view.data_length = length;
      return view;
    }
    head_length = settled;
  }
  return std::nullopt;
}

}  // namespace corvelin::av::mux

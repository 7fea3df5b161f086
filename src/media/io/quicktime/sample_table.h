#pragma once
// A track's sample tables: decode times, durations, composition offsets, description indexes, chunks,
// sizes and sync samples, all indexed by sample number in decode order.

#include <cstdint>
#include <optional>
#include <vector>

#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/fragments.h"

namespace corvelin::av::quicktime {

// A run of consecutive samples stored back to back in the file.
struct Chunk {
  std::uint64_t offset = 0;
  std::uint32_t first_sample = 0;
  std::uint32_t sample_count = 0;

  friend bool operator==(const Chunk&, const Chunk&) = default;
};

struct SampleTable {
  std::vector<std::int64_t> times;
  std::vector<std::uint64_t> durations;
  std::vector<std::int64_t> composition_offsets;
  std::vector<std::uint32_t> description_indexes;  // 0-based
  std::vector<Chunk> chunks;
  std::vector<std::uint32_t> sizes;  // empty when constant_size is not 0; a missing size counts as 0
  std::optional<std::vector<std::uint32_t>> sync_samples;  // absent: every sample is a sync sample
  std::uint32_t constant_size = 0;

  // The file offset of each sample, following the chunks in list order (they are taken to be in sample
  // order); at most one offset per sample.
  std::vector<std::uint64_t> sample_offsets() const;

  // Adds the samples of `fragment` after the existing ones, the first at decode time `start`.
  void append(const TrackFragment& fragment, std::int64_t start);

  friend bool operator==(const SampleTable&, const SampleTable&) = default;
};

// The table of a track's `stbl` children; none when `stts` is missing or malformed. A sample count is
// trusted only as far as the file backs it: more samples than `stsz` lists, or than `file_length` holds
// (at the constant size, else at a byte each), is malformed. Without a file, at most
// `unbacked_sample_limit` samples are believed.
std::optional<SampleTable> parse_samples(const std::vector<Atom>& stbl_children,
                                         std::optional<std::uint64_t> file_length = std::nullopt);

inline constexpr std::uint64_t unbacked_sample_limit = std::uint64_t{1} << 20;

}  // namespace corvelin::av::quicktime

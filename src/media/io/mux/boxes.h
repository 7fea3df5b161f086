#pragma once
// Builders of the boxes the own muxer and the sealing assemble. Each returns one complete big-endian box; boxes
// nest by passing built children to `container`. Box types are four-character codes (quicktime::fourcc).
//
// Sizes are written in the 32-bit form only (the media data has its own large form): a box of 4 GiB or more is
// refused with kBoxTooLarge rather than written with a wrong size.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/mux/movie_writer.h"
#include "media/io/quicktime/big_endian.h"
#include "media/io/quicktime/track_transform.h"

namespace corvelin::av::mux {

inline constexpr std::string_view kBoxTooLarge = "a box of the movie is over 4 GB";

// The size field of a box around `payload_length` bytes: the length plus 8, refused from 4 GiB on.
Result<std::uint32_t, MediaError> box_size(std::uint64_t payload_length);

// A box: size, type, payload.
Result<Bytes, MediaError> bx(std::uint32_t type, std::span<const std::uint8_t> payload);
// A full box: the version byte, 24 flag bits whose top byte is 0, then the payload.
Result<Bytes, MediaError> full(std::uint32_t type, std::uint8_t version, std::uint16_t flags,
                               std::span<const std::uint8_t> payload);
// One box holding the children in order.
Result<Bytes, MediaError> container(std::uint32_t type, std::span<const Bytes> children);

// The 8-byte header of a media data box of `payload_length` bytes, or with `large` the 16-byte one (size 1,
// then a 64-bit size). The small form is refused where the large one is needed.
Result<Bytes, MediaError> mdat_header(std::uint64_t payload_length, bool large);

// A 16.16 fixed-point value: times 65,536, rounded half away from zero, clamped to 32 signed bits.
std::int32_t fixed_16_16(double value);
// The 36-byte matrix of a transform: a, b, c, d, tx, ty in 16.16 with 0, 0 and 1.0 in 2.30 in the last column.
Bytes matrix(const quicktime::TrackTransform& transform);

// The movie header (108 bytes), identity matrix, modified when created.
Bytes mvhd(std::uint32_t creation_time, std::uint32_t time_scale, std::uint32_t duration, std::uint32_t next_track_id);
// A track fragment header with a base data offset and a default sample size (flags 0x000011).
Bytes tfhd(std::uint8_t track_id, std::uint64_t base_data_offset, std::uint32_t default_sample_size);
// A track extends box for `mvex`; sample description 1.
Bytes trex(std::uint8_t track_id, std::uint32_t default_sample_duration, std::uint32_t default_sample_size,
           std::uint32_t default_sample_flags);

// One entry of an edit list; a media time of -1 is an empty edit. Both are written as their low 32 bits.
struct EditEntry {
  std::uint64_t segment_duration = 0;  // movie time scale
  std::int64_t media_time = 0;         // media time scale

  friend bool operator==(const EditEntry&, const EditEntry&) = default;
};

struct TrackBoxInput {
  std::uint32_t creation_time = 0;
  MovieFileType file_type = MovieFileType::quick_time_movie;  // QuickTime forms, or MP4 forms for every other
  std::uint32_t track_id = 0;
  bool sound = false;
  bool alternate_group = false;
  std::uint32_t media_time_scale = 0;
  std::uint32_t media_duration = 0;
  std::optional<std::vector<EditEntry>> edits;
  std::uint32_t track_duration = 0;  // movie time scale
  std::uint32_t width = 0;           // pixels; 0 for sound
  std::uint32_t height = 0;
  quicktime::TrackTransform transform;
  std::span<const std::uint8_t> sample_entry;  // one complete sample description entry
  std::span<const Bytes> sample_tables;        // the rest of `stbl`, in order
};

struct TrackBox {
  Bytes trak;
  std::uint32_t duration = 0;  // the track duration given
};

// The whole `trak`: tkhd, tapt (QuickTime video), edts (with edits), and mdia down to stbl, whose stsd holds
// the sample entry, followed by the other tables.
Result<TrackBox, MediaError> track_box(const TrackBoxInput& input);

}  // namespace corvelin::av::mux

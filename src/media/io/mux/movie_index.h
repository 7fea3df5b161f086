#pragma once
// The pure builders of the movie index and its neighbours: the file-type box, the sample tables, MPEG-4
// descriptors, the M4A gapless text, the AAC roll groups and the WAVE head. They take tables and return bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/mux/movie_writer.h"
#include "media/io/mux/tracks.h"
#include "media/io/quicktime/big_endian.h"

namespace corvelin::av::mux {

// The `ftyp` box of the file type.
Bytes ftyp(MovieFileType file_type);

// Seconds since 1904-01-01 UTC as the headers keep them: 2,082,844,800 when the clock reads before 1970.
std::uint32_t now_since_1904();
// The same from a count of seconds since 1970.
std::uint32_t seconds_since_1904(std::int64_t unix_seconds);

// `stts`: runs of equal consecutive durations (each written as its low 32 bits).
Result<Bytes, MediaError> stts(std::span<const std::int64_t> durations);
// `ctts`: runs of equal consecutive composition offsets (low 32 bits), in the given version.
Result<Bytes, MediaError> ctts(std::span<const std::int64_t> offsets, std::uint8_t version);
// `stss`: the 1-based numbers of the sync samples.
Result<Bytes, MediaError> stss(std::span<const std::uint32_t> sync_samples);

// `stsc`, `stsz` and `stco` (or `co64` when an offset plus the base passes 32 bits), in that order. Without a
// size list `stsz` takes the constant size and count; equal sizes collapse to one common size.
Result<std::vector<Bytes>, MediaError> chunk_tables(std::span<const ChunkEntry> chunks,
                                                    std::optional<std::span<const std::uint32_t>> sizes,
                                                    std::uint32_t constant_size, std::uint32_t constant_count,
                                                    std::uint64_t base);

// An MPEG-4 descriptor: the tag, four 7-bit size bytes, the payload (shorter than 2^28 bytes).
Bytes descriptor(std::uint8_t tag, std::span<const std::uint8_t> payload);

// The AAC `roll` sample group: its description (`sgpd`, distance -1) and its one-run mapping (`sbgp`).
Bytes sgpd_roll();
Bytes sbgp_roll(std::uint32_t packets);

// The M4A gapless text and the `udta` box carrying it.
std::string gapless_text(std::uint32_t priming, std::uint32_t padding, std::uint64_t frames);
Bytes gapless_udta(std::uint32_t priming, std::uint32_t padding, std::uint64_t frames);

// What the index is written for besides the tracks.
struct MovieIndexContext {
  std::optional<Time> clip_end;
  std::optional<Time> session_end;
  Time start;  // the session start, 0 when none
  std::uint32_t creation = 0;
  bool fragments_follow = false;  // the first index of a fragmented movie
  MovieFileType file_type = MovieFileType::quick_time_movie;
};

// t in a time scale: round(t x scale / 705,600,000), exact, halves away from zero.
std::int64_t in_time_scale(Time t, std::int64_t scale);

// The video track's default sample duration in its time scale, as its `trex` holds it.
std::uint32_t first_video_duration(const VideoTrack& video);

// The whole `moov`, chunk offsets moved by `base`; "the movie has no samples" when no track gives a `trak`.
Result<Bytes, MediaError> moov(const MovieIndexContext& context, const VideoTrack* video, const AudioTrack* audio,
                               std::uint64_t base);

// The 4,096-byte head of a 48 kHz 24-bit WAVE file; both sizes saturate at 0xFFFFFFFF.
Bytes wav_header(std::uint16_t channels, std::uint64_t data_length);

}  // namespace corvelin::av::mux

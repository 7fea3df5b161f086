#pragma once
// The structure of a QuickTime movie or ISO base media file (MOV, MP4, M4A): tracks with their edits,
// sample descriptions and sample tables. Sample data is never read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/time/time_range.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/quicktime/gapless.h"
#include "media/io/quicktime/metadata.h"
#include "media/io/quicktime/sample_description.h"
#include "media/io/quicktime/sample_table.h"
#include "media/io/quicktime/track_transform.h"

namespace corvelin::av::quicktime {

// One edit-list entry.
struct Edit {
  std::uint64_t duration = 0;   // movie timescale units
  std::int64_t media_time = 0;  // media timescale units; -1 is an empty edit
  double rate = 1.0;

  friend bool operator==(const Edit&, const Edit&) = default;
};

struct Track {
  std::vector<Edit> edits;
  std::vector<SampleDescription> descriptions;
  SampleTable samples;
  double width = 0;
  double height = 0;
  TrackTransform transform;
  std::uint64_t media_duration = 0;
  std::uint32_t track_id = 0;
  std::uint32_t handler = 0;  // `vide`, `soun`, ...; 0 when unknown
  std::uint32_t media_timescale = 0;
  bool enabled = false;

  // The presentation length, starting at 0: the edits' sum, else the media duration (the valid samples of
  // `gapless` for AAC).
  TimeRange time_range_in(std::uint32_t movie_timescale, const std::optional<Gapless>& gapless) const;

  friend bool operator==(const Track&, const Track&) = default;
};

// The defaults of a fragmented track, from `trex`.
struct TrackExtends {
  std::uint32_t track_id = 0;
  std::uint32_t default_description_index = 0;  // 1-based, as stored
  std::uint32_t default_duration = 0;
  std::uint32_t default_size = 0;
  std::uint32_t default_flags = 0;

  friend bool operator==(const TrackExtends&, const TrackExtends&) = default;
};

// Why a file gives no movie.
struct ReadError {
  enum class Kind { NotQuickTime, NoMovie, Io };
  Kind kind = Kind::NotQuickTime;
  int system_error = 0;  // errno, for Io

  friend bool operator==(const ReadError&, const ReadError&) = default;
};

// "NotQuickTime", "NoMovie", "Io(No such file or directory)".
std::string debug_text(const ReadError& error);

struct Movie {
  std::vector<Track> tracks;
  std::vector<MetadataItem> metadata;  // the movie's `meta` first, then `udta` in child order
  std::vector<TrackExtends> extends;
  std::uint64_t duration = 0;       // movie timescale units
  std::uint64_t creation_time = 0;  // seconds since 1904-01-01
  std::uint32_t timescale = 0;
  std::uint32_t fragments = 0;  // `moof` boxes merged into the tracks

  // The whole reader for one file.
  static Result<Movie, ReadError> read(const std::filesystem::path& path);
  // The movie of a `moov` body already in memory, without fragments; none without a readable `mvhd`.
  static std::optional<Movie> parse(Bytes moov_body);

  // Merges the movie fragments of the open file `fd` (of `file_length` bytes) into the tracks, then repairs
  // the tracks' edits and durations and the movie's duration to cover them. Never fails: a fragment that
  // does not read ends the scan, and what was merged before it stays.
  void settle_fragments(int fd, std::uint64_t file_length);

  // The gapless-playback information of the iTunes item "iTunSMPB", when it reads.
  std::optional<Gapless> gapless() const;

  // The length in seconds: the movie duration, or for a movie of AAC sound only its valid samples.
  std::optional<double> duration_seconds() const;

  friend bool operator==(const Movie&, const Movie&) = default;
};

}  // namespace corvelin::av::quicktime

#pragma once
// What the probe asks of a movie or sound file, read once: by the system's own reader for QuickTime-family
// files (known by their content), through libavformat for every other container.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/time/date.h"
#include "core/time/time_range.h"
#include "media/io/facts/format_facts.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::av::platform {

struct VideoTrackFacts {
  double width = 0, height = 0;  // the natural size
  quicktime::TrackTransform transform;
  float nominal_frame_rate = 0;
  std::vector<FormatFacts> descriptions;
  std::int32_t natural_time_scale = 0;
  // Ascending; none where the container offers no sample table.
  std::optional<std::vector<std::int64_t>> presentation_times;
  TimeRange time_range;  // on the movie's timeline, after leading empty edits
  int stream_index = 0;  // the track's place among the file's tracks, as libav numbers its streams
  bool decodable = false;
};

struct AssetFacts {
  std::optional<double> duration_seconds;  // none when not known
  std::vector<VideoTrackFacts> video;
  std::size_t audio_tracks = 0;
  bool has_timecode = false;
  std::optional<std::uint32_t> audio_channels;  // of the first audio track's first description
  std::optional<TimeRange> audio_range;         // of the first audio track
  // The first audio track's format keys joined with " | ": "aac  48000.0 Hz 2 ch 0 bit flags 0 frames 1024".
  std::string audio_format;
  std::optional<std::string> make, model, content_identifier;
  // The first "scrivala.camera-delay" item: present with its text, present without one, or absent.
  std::optional<std::optional<std::string>> camera_delay;
  std::optional<Date> created;
};

// The facts of the file; the reason it cannot be opened otherwise (libav's sentence, or the own reader's for
// a QuickTime file without a movie).
Result<AssetFacts, std::string> read_asset(const std::filesystem::path& path);

// The facts of a movie the own reader has read.
AssetFacts facts_of(const quicktime::Movie& movie);

// Where a track shows on the movie's timeline: after its leading empty edits, for the rest of its edits (the
// whole media without edits).
TimeRange presentation_range(const quicktime::Track& track, std::uint32_t movie_timescale,
                             const std::optional<quicktime::Gapless>& gapless);

// A track's presentation times from its sample table, ascending; none without samples.
std::optional<std::vector<std::int64_t>> presentation_times(const quicktime::Track& track);

// The facts of one visual sample description: Depth from the entry, transfer function and range from `colr`.
FormatFacts format_facts(const quicktime::SampleDescription& description);

// Whether a decoder here reads the codec libav maps the four-character code to.
bool has_decoder(std::uint32_t codec);

}  // namespace corvelin::av::platform

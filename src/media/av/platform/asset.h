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
#include "media/av/quicktime/movie.h"
#include "media/probe/format_facts.h"

namespace corvelin::av::platform {

struct VideoTrackFacts {
  double width = 0, height = 0;  // the natural size
  quicktime::TrackTransform transform;
  float nominal_frame_rate = 0;
  std::vector<FormatFacts> descriptions;
  std::int32_t natural_time_scale = 0;
  // Ascending; none where the container offers no sample table.
  std::optional<std::vector<std::int64_t>> presentation_times;
  bool decodable = false;
};

struct AssetFacts {
  std::optional<double> duration_seconds;  // none when not known
  std::vector<VideoTrackFacts> video;
  std::size_t audio_tracks = 0;
  bool has_timecode = false;
  std::optional<std::uint32_t> audio_channels;  // of the first audio track's first description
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

// A track's presentation times from its sample table, ascending; none without samples.
std::optional<std::vector<std::int64_t>> presentation_times(const quicktime::Track& track);

// The facts of one visual sample description: Depth from the entry, transfer function and range from `colr`.
FormatFacts format_facts(const quicktime::SampleDescription& description);

// Whether a decoder here reads the codec libav maps the four-character code to.
bool has_decoder(std::uint32_t codec);

}  // namespace corvelin::av::platform

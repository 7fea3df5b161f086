#pragma once
// What a media file is, as the probe reports it: movies and sound files through the asset facts, and the
// small single-fact readers other media code asks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/time/date.h"
#include "media/io/facts/format_facts.h"
#include "media/io/facts/media_error.h"
#include "media/io/facts/media_probe.h"

namespace corvelin::av::platform {

// A movie or sound file: its tracks, length, dates, camera facts and first video track.
Result<MediaProbe, MediaError> probe_audio_visual(const std::filesystem::path& path);

// Whether the file's first video track can be decoded here; HEVC and ProRes always count as decodable, and a
// file without video, or one that does not open as a movie, is decodable.
bool is_decodable(const std::filesystem::path& path);

// Whether frames of this description carry alpha: HEVC with alpha, a description that says so, or 32-bit
// ProRes 4444, Animation or PNG.
bool decodes_with_alpha(const FormatFacts& facts);

struct VideoPresentationTimes {
  std::optional<std::vector<std::int64_t>> times;  // ascending
  std::int32_t time_scale = 0;
  friend bool operator==(const VideoPresentationTimes&, const VideoPresentationTimes&) = default;
};
// The first video track's presentation times and its time scale; none without a video track or its scale.
std::optional<VideoPresentationTimes> video_presentation_times(const std::filesystem::path& path);

std::optional<std::uint32_t> audio_channel_count(const std::filesystem::path& path);

struct MakeAndModel {
  std::optional<std::string> make, model;
  friend bool operator==(const MakeAndModel&, const MakeAndModel&) = default;
};
MakeAndModel camera_make_and_model(const std::filesystem::path& path);

std::optional<Date> creation_date(const std::filesystem::path& path);

// The content identifier that pairs a Live Photo's movie with its still; an empty text counts as none.
std::optional<std::string> movie_content_identifier(const std::filesystem::path& path);

}  // namespace corvelin::av::platform

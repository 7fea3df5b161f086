/*
 * Turns the facts that read_asset gathers from a movie or sound file into one MediaProbe, and
 * answers narrower questions about a file from the same facts. probe_audio_visual passes a read
 * failure on as an error, while the smaller queries go through facts_or_none and fold it into
 * their ordinary answer. Each call starts from read_asset again and shares nothing with the
 * others. Where a file has several video tracks, the first one stands for the file.
 */
#include "media/io/probe/probe.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/facts/frame_timing.h"
#include "media/io/probe/camera_takes.h"
#include "media/io/probe/file_facts.h"
#include "media/io/quicktime/atoms.h"

namespace corvelin::av::platform {
namespace {

using quicktime::fourcc;

constexpr std::string_view kUnknownCodec = "????";

std::string file_name(const std::filesystem::path& path) {
  return last_path_component(project_folder::path_string(path));
}

// The codecs for which is_decodable does not consult the track's decodable flag.
bool is_hevc_or_prores(std::uint32_t codec) {
  static constexpr std::array codes{fourcc("hvc1"), fourcc("hev1"), fourcc("muxa"), fourcc("apch"), fourcc("apcn"),
                                    fourcc("apco"), fourcc("apcs"), fourcc("ap4h"), fourcc("ap4x")};
  return std::find(codes.begin(), codes.end(), codec) != codes.end();
}

// One description with alpha is enough, even when the track's others have none.
bool has_alpha(const std::vector<FormatFacts>& descriptions) {
  return std::any_of(descriptions.begin(), descriptions.end(), decodes_with_alpha);
}

// A decimal number of seconds, read whole; anything else gives none.
std::optional<double> seconds_of(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "1.5s" parses but leaves stop short
  // of end and is refused. It also accepts "inf" and "nan", which the finite check turns away.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::int64_t rounded(double x) { return static_cast<std::int64_t>(std::llround(x)); }

// Drops the error, for callers to whom an unreadable file and a missing fact are the same.
std::optional<AssetFacts> facts_or_none(const std::filesystem::path& path) {
  auto facts = read_asset(path);
  return facts ? std::optional<AssetFacts>(std::move(*facts)) : std::nullopt;
}

}  // namespace

// A depth of 32 counts only together with one of the listed codecs. "muxa" counts at any depth, as
// does a description that itself reports alpha.
bool decodes_with_alpha(const FormatFacts& facts) {
  static constexpr std::array deep_codecs{fourcc("rle "), fourcc("ap4h"), fourcc("ap4x"), fourcc("png ")};
  return facts.codec == fourcc("muxa") || facts.contains_alpha == true ||
         (facts.depth == 32 && std::find(deep_codecs.begin(), deep_codecs.end(), facts.codec) != deep_codecs.end());
}

Result<MediaProbe, MediaError> probe_audio_visual(const std::filesystem::path& path) {
  auto read = read_asset(path);
  if (!read) return unexpected(MediaError::failed(read.error()));
  const AssetFacts& facts = *read;
  const bool has_video = !facts.video.empty(), has_audio = facts.audio_tracks > 0;
  // The finite check is needed beside the comparison: NaN <= 0 is false, so a NaN duration would
  // otherwise pass.
  if ((!has_video && !has_audio) || !facts.duration_seconds || !std::isfinite(*facts.duration_seconds) ||
      *facts.duration_seconds <= 0)
    return unexpected(MediaError::unreadable(file_name(path), std::string(kNothingPlayableYet)));

  MediaProbe probe;
  probe.kind = has_video ? MediaKind::video : MediaKind::audio;
  probe.duration = Time::from_seconds(*facts.duration_seconds);
  probe.created = facts.created;
  // A timecode track is enough by itself, even in a sound file; the make and model are looked at
  // only when there is video.
  probe.from_camera = facts.has_timecode || (has_video && camera_takes::camera_name(facts.make, facts.model));
  // The outer and inner optional must both hold a value before the text can be read. Text that is
  // not a plain number leaves the delay unassigned.
  if (facts.camera_delay && *facts.camera_delay) {
    if (const auto seconds = seconds_of(**facts.camera_delay)) probe.camera_delay = Time::from_seconds(*seconds);
  }
  probe.has_video = has_video;
  probe.has_audio = has_audio;
  // Sound ends here, so the picture fields keep their defaults and front() below has a track to
  // return.
  if (!has_video) return probe;

  const VideoTrackFacts& video = facts.video.front();
  probe.has_alpha = has_alpha(video.descriptions);
  if (!video.descriptions.empty() && video.descriptions.front().transfer_function == "IEC_sRGB")
    probe.source_encoding = SourceEncoding::srgb;
  if (!video.decodable)
    probe.undecodable_codec = video.descriptions.empty()
                                  ? std::string(kUnknownCodec)
                                  : media_probe::four_character_code(video.descriptions[0].codec);
  std::optional<FrameTiming> timing;
  if (video.presentation_times) {
    probe.frame_count = static_cast<std::int64_t>(video.presentation_times->size());
    // Kept outside the block because the frame rate below prefers the rate found from the real
    // frame times. The nominal rate is used only when there are no times or they yield no rate.
    timing = FrameTiming::create(*video.presentation_times, video.natural_time_scale);
    probe.variable_frame_rate = timing->variable;
  }
  if (timing && timing->rate) {
    probe.frame_rate = timing->rate;
  } else if (const double nominal = video.nominal_frame_rate; std::isfinite(nominal) && nominal > 0) {
    probe.frame_rate = snap_frame_rate(nominal);
  }
  // Gives the size as displayed. For 1920 by 1080 turned a quarter, with a = 0, b = 1, c = -1 and
  // d = 0, the width is |-1080| = 1080 and the height 1920. The absolute value is needed because
  // rotation and mirroring make terms negative.
  const auto& m = video.transform;
  probe.width = rounded(std::abs(m.a * video.width + m.c * video.height));
  probe.height = rounded(std::abs(m.b * video.width + m.d * video.height));
  return probe;
}

bool is_decodable(const std::filesystem::path& path) {
  const auto facts = facts_or_none(path);
  // A file that cannot be read, or has no video, is not reported as undecodable here.
  if (!facts || facts->video.empty()) return true;
  const VideoTrackFacts& video = facts->video.front();
  // One description outside the list hands the answer to the track's own flag. A track with only
  // listed codecs, or with no descriptions, counts as decodable.
  for (const FormatFacts& description : video.descriptions)
    if (!is_hevc_or_prores(description.codec)) return video.decodable;
  return true;
}

std::optional<VideoPresentationTimes> video_presentation_times(const std::filesystem::path& path) {
  const auto facts = facts_or_none(path);
  // Times are counted in units of the time scale, so without a positive scale they have no meaning
  // and none are returned.
  if (!facts || facts->video.empty() || facts->video.front().natural_time_scale <= 0) return std::nullopt;
  return VideoPresentationTimes{facts->video.front().presentation_times, facts->video.front().natural_time_scale};
}

std::optional<std::uint32_t> audio_channel_count(const std::filesystem::path& path) {
  const auto facts = facts_or_none(path);
  return facts ? facts->audio_channels : std::nullopt;
}

MakeAndModel camera_make_and_model(const std::filesystem::path& path) {
  const auto facts = facts_or_none(path);
  return facts ? MakeAndModel{facts->make, facts->model} : MakeAndModel{};
}

std::optional<Date> creation_date(const std::filesystem::path& path) {
  const auto facts = facts_or_none(path);
  return facts ? facts->created : std::nullopt;
}

std::optional<std::string> movie_content_identifier(const std::filesystem::path& path) {
  const auto facts = facts_or_none(path);
  // An empty identifier is treated as absent, so two files with blank identifiers cannot be taken
  // for a pair.
  if (!facts || !facts->content_identifier || facts->content_identifier->empty()) return std::nullopt;
  return facts->content_identifier;
}

}  // namespace corvelin::av::platform

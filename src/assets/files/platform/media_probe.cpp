#include "assets/files/platform/media_probe.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/io/facts/four_character_code.h"
#include "media/io/libav/format_context.h"
#include "media/io/probe/file_facts.h"
#include "media/io/stills/still.h"

namespace corvelin::media_probe::platform {
namespace {

constexpr std::uint32_t code(const char (&c)[5]) {
  return std::uint32_t{static_cast<unsigned char>(c[0])} << 24 | std::uint32_t{static_cast<unsigned char>(c[1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(c[2])} << 8 | std::uint32_t{static_cast<unsigned char>(c[3])};
}

// Codecs whose 32-bit depth means an alpha channel.
constexpr std::array kAlphaAtDepth32{code("ap4h"), code("ap4x"), code("rle "), code("png ")};

bool carries_alpha(const FormatFacts& facts) {
  if (facts.contains_alpha == true) return true;
  const bool deep = !facts.depth || *facts.depth == 32;
  return deep && std::find(kAlphaAtDepth32.begin(), kAlphaAtDepth32.end(), facts.codec) != kAlphaAtDepth32.end();
}

// Rounded half away from zero, 0 for what is no number.
std::int64_t rounded(double v) {
  const auto whole = whole_number(std::round(v));
  return whole.value_or(0);
}

// The pictures in an animated GIF or PNG, counted by the demuxer's packets; other formats hold one.
std::uint64_t picture_count(const std::filesystem::path& path) {
  const auto context = av::libav::open_input(path);
  if (!context) return 1;
  AVFormatContext* format = context->get();
  const std::string_view name = format->iformat->name;
  if (name != "gif" && name != "apng") return 1;
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return 1;
  std::uint64_t count = 0;
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == 0) ++count;
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  return std::max<std::uint64_t>(count, 1);
}

}  // namespace

std::optional<std::int64_t> whole_number(double value) {
  if (!std::isfinite(value) || std::abs(value) >= 9.2e18 || std::trunc(value) != value) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<ImageInfo> image(const std::filesystem::path& path) {
  const auto probe = av::platform::probe_image(path);
  if (!probe || probe->width.value_or(0) < 1 || probe->height.value_or(0) < 1) return std::nullopt;
  ImageInfo info;
  info.width = *probe->width;
  info.height = *probe->height;
  info.has_alpha = probe->has_alpha;
  info.frame_count = picture_count(path);
  return info;
}

Result<VideoInfo, AssetError> video(const std::filesystem::path& path) {
  const auto asset = av::platform::read_asset(path);
  if (!asset) {
    const std::string name = last_path_component(project_folder::path_string(path));
    return unexpected(AssetError::normalise(asset.error().empty() ? fmt::format("can't read {}", name) : asset.error()));
  }
  VideoInfo info;
  const double seconds = asset->duration_seconds.value_or(0);
  info.duration = std::isfinite(seconds) ? seconds : 0;
  info.has_audio = asset->audio_tracks > 0;
  if (asset->video.empty()) return info;
  const av::platform::VideoTrackFacts& track = asset->video.front();
  info.has_video = true;
  // The corners of the natural frame through the transform's linear part; their bounding box is what shows.
  const auto& t = track.transform;
  const std::array<std::array<double, 2>, 4> corners{{{0, 0}, {track.width, 0}, {0, track.height}, {track.width, track.height}}};
  double left = 0, right = 0, top = 0, bottom = 0;
  for (const auto& [x, y] : corners) {
    const double X = t.a * x + t.c * y, Y = t.b * x + t.d * y;
    left = std::min(left, X);
    right = std::max(right, X);
    top = std::min(top, Y);
    bottom = std::max(bottom, Y);
  }
  info.width = rounded(right - left);
  info.height = rounded(bottom - top);
  if (track.nominal_frame_rate > 0) info.frame_rate = track.nominal_frame_rate;
  info.has_alpha = std::any_of(track.descriptions.begin(), track.descriptions.end(), carries_alpha);
  if (!track.decodable)
    info.codec = track.descriptions.empty() ? std::string("????")
                                            : media_probe::four_character_code(track.descriptions.front().codec);
  return info;
}

}  // namespace corvelin::media_probe::platform

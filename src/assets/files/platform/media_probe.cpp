#include "assets/files/platform/media_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/files/file_descriptor.h"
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

std::uint32_t be32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The bytes at `offset`, as many as the file holds up to the buffer's size.
std::size_t read_at(int fd, unsigned char* into, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// An animated PNG names its picture count in an acTL chunk before its first IDAT. The chunks are walked by their
// heads alone, so a picture's size never decides what is read; a walk of too many chunks gives up at one picture.
std::uint64_t png_picture_count(int fd) {
  constexpr int kMostChunks = 4096;
  std::uint64_t offset = 8;
  for (int chunk = 0; chunk < kMostChunks; ++chunk) {
    unsigned char head[12] = {};  // length, type and the first four bytes of the data
    if (read_at(fd, head, sizeof head, offset) < 8) return 1;
    const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
    if (type == "acTL") return std::max<std::uint64_t>(be32(head + 8), 1);
    if (type == "IDAT" || type == "IEND") return 1;
    offset += 12 + std::uint64_t{be32(head)};
  }
  return 1;
}

// The pictures in a GIF, counted by the demuxer's packets, each read and let go in turn.
std::uint64_t gif_picture_count(const std::filesystem::path& path) {
  const auto context = av::libav::open_input(path);
  if (!context) return 1;
  AVFormatContext* format = context->get();
  if (std::string_view(format->iformat->name) != "gif") return 1;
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

// The pictures in an animated GIF or PNG; other formats hold one, and so does a file past the largest probed.
std::uint64_t picture_count(const std::filesystem::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat facts {};
  if (file.get() < 0 || ::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
      static_cast<std::uint64_t>(facts.st_size) > kLargestProbedPicture)
    return 1;
  unsigned char signature[8] = {};
  const std::size_t got = read_at(file.get(), signature, sizeof signature, 0);
  constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == sizeof signature && std::equal(signature, signature + 8, kPng)) return png_picture_count(file.get());
  if (got >= 4 && std::string_view(reinterpret_cast<const char*>(signature), 4) == "GIF8")
    return gif_picture_count(path);
  return 1;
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
    return unexpected(
        AssetError::normalise(asset.error().empty() ? fmt::format("can't read {}", name) : asset.error()));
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
  const std::array<std::array<double, 2>, 4> corners{
      {{0, 0}, {track.width, 0}, {0, track.height}, {track.width, track.height}}};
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

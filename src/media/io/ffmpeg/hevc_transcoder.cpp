/*
 * Turns a video into a QuickTime movie in one or two ffmpeg runs. The first video stream's
 * description from ffprobe, or failing that the file extension and the caller's hint, decides the
 * decoder, whether alpha is kept and which colour filter is applied. The first run makes a ProRes
 * intermediate; with alpha that file becomes the result, without it a second run encodes it to
 * HEVC. Either way the result reaches the destination only through the commit at the end, so an
 * early return leaves the destination as it was.
 */
#include "media/io/ffmpeg/hevc_transcoder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/files/atomic_write.h"
#include "core/files/held_temporary.h"
#include "core/hash/sha256.h"
#include "core/text/ascii_text.h"
#include "core/text/path_parts.h"

namespace corvelin::hevc_transcoder {

namespace {

// Null when the value is not an object, lacks the key or holds something other than a string
// there, so callers need one check.
const CompactString* text_at(const Json& object, std::string_view key) {
  const Object* members = object.as_object();
  const Json* value = members ? members->find(key) : nullptr;
  return value ? value->as_string() : nullptr;
}

std::string accepted(const Json& stream, std::string_view key, std::initializer_list<std::string_view> texts,
                     std::string_view fallback) {
  const auto* value = text_at(stream, key);
  if (value && std::find(texts.begin(), texts.end(), *value) != texts.end()) return *value;
  return std::string(fallback);
}

bool starts_with_any(std::string_view name, std::initializer_list<std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// A name no other call makes: the digest of the time, the process and the thread.
std::string intermediate_name() {
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  const auto digest =
      Sha256::of(fmt::format("{}{}{}", now, ::getpid(), std::hash<std::thread::id>{}(std::this_thread::get_id())));
  // 32 digits cut 8-4-4-4-12, which makes 36 characters with the hyphens.
  const std::string hex = uuid_string(digest);
  return fmt::format("intermediate-{}-{}-{}-{}-{}.mov", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                     hex.substr(16, 4), hex.substr(20, 12));
}

// Removes the file when the call ends, whatever the outcome.
struct RemovedAtEnd {
  std::filesystem::path path;
  ~RemovedAtEnd() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

// Unlisted or missing values fall back: a "bt470bg" matrix becomes "smpte170m", though the same
// name is accepted as primaries.
WebColour web_colour(const Json& stream) {
  return WebColour{
      accepted(stream, "color_primaries", {"bt709", "bt470bg", "smpte170m", "bt2020", "smpte431", "smpte432"}, "bt709"),
      accepted(stream, "color_transfer",
               {"bt709", "smpte170m", "smpte240m", "linear", "iec61966-2-1", "bt2020-10", "bt2020-12", "smpte2084",
                "smpte428", "arib-std-b67"},
               "bt709"),
      accepted(stream, "color_space", {"bt709", "smpte240m", "bt2020nc"}, "smpte170m"),
      accepted(stream, "color_range", {"pc"}, "tv"),
  };
}

// Matched by prefix, so "yuva" covers yuva420p; pal8 counts because its palette entries can carry
// alpha.
bool has_alpha_channel(std::string_view pixel_format) {
  return starts_with_any(pixel_format, {"yuva", "gbrap", "ya", "argb", "rgba", "abgr", "bgra", "pal8"});
}

bool is_rgb(std::string_view pixel_format) {
  return starts_with_any(pixel_format, {"rgb", "bgr", "argb", "abgr", "0rgb", "0bgr", "gbr", "pal", "gray", "ya",
                                        "mono", "x2rgb", "x2bgr"});
}

std::string uuid_string(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < 16 && i < bytes.size(); ++i) text += fmt::format("{:02X}", bytes[i]);
  return text;
}

Result<bool, MediaError> transcode(const std::filesystem::path& source, const std::filesystem::path& destination,
                                   const av::ffmpeg::FFmpeg& ffmpeg, bool with_sound, std::optional<bool> alpha_hint) {
  const auto streams = av::ffmpeg::probe_streams(ffmpeg, source);
  // Stays null when the probe fails or lists no video; that is no error, and the choices below
  // then rest on defaults.
  const Json* video = nullptr;
  if (streams)
    for (const Json& stream : *streams)
      if (const auto* type = text_at(stream, "codec_type"); type && *type == "video") {
        video = &stream;
        break;
      }

  std::optional<std::string> codec;
  if (const auto* name = video ? text_at(*video, "codec_name") : nullptr)
    codec = *name;
  else if (ascii_lowered(media_scanner::path_extension(source.string())) == "webm")
    codec = "vp9";
  std::optional<std::string> pixel_format;
  if (const auto* name = video ? text_at(*video, "pix_fmt") : nullptr) pixel_format = *name;

  const bool vpx = codec == "vp8" || codec == "vp9";
  bool alpha;
  if (vpx) {
    // The pixel format can't tell here: a stream with alpha may be reported as yuv420p, so the tag
    // decides, and only "1" means yes. The upper-case key is read only when the lower-case one
    // gives no text. Without a probed stream alpha is assumed, whatever the hint says.
    alpha = true;
    if (video) {
      const Object* members = video->as_object();
      const Json* tags = members ? members->find("tags") : nullptr;
      const auto* mode = tags ? text_at(*tags, "alpha_mode") : nullptr;
      if (!mode && tags) mode = text_at(*tags, "ALPHA_MODE");
      alpha = mode && *mode == "1";
    }
  } else {
    // A known pixel format overrules the hint; with neither, alpha is kept rather than lost.
    alpha = pixel_format ? has_alpha_channel(*pixel_format) : alpha_hint.value_or(true);
  }
  const std::string intermediate_format = alpha ? "yuva444p10le" : "yuv422p10le";

  std::optional<std::string> filter;
  // Known RGB is converted to BT.709, as is an unknown format of another codec. VP8 and VP9
  // otherwise keep their own colour names, with the range brought to tv, and any other known
  // Y'CbCr format gets no filter.
  if (pixel_format ? is_rgb(*pixel_format) : !vpx) {
    filter = fmt::format(
        "scale=out_color_matrix=bt709:out_range=tv,format={},setparams=color_primaries=bt709:color_trc=bt709:"
        "colorspace=bt709:range=tv",
        intermediate_format);
  } else if (vpx) {
    const WebColour colour = video ? web_colour(*video) : web_colour(Json());
    filter = fmt::format(
        "scale=in_range={}:out_range=tv,format={},setparams=color_primaries={}:color_trc={}:colorspace={}:range=tv",
        colour.range, intermediate_format, colour.primaries, colour.transfer, colour.matrix);
  }

  // The result is written beside the destination and renamed onto it when complete, so a failed transcode keeps
  // an earlier file; the intermediate is a marked temporary beside it, held while it is used, so that one a kill
  // left behind goes with the next streamed write into the folder.
  StreamedWrite result(destination);
  const HeldTemporary intermediate_hold(parent_or_dot(destination) / intermediate_name());
  // Declared after the hold, so it is destroyed first and the file is removed while still held.
  const RemovedAtEnd intermediate{intermediate_hold.path()};
  std::vector<std::string> arguments = {"-y", "-v", "error"};
  // Placed before -i, so it selects the decoder of the input, not an encoder.
  if (vpx) arguments.insert(arguments.end(), {"-c:v", codec == "vp9" ? "libvpx-vp9" : "libvpx"});
  arguments.insert(arguments.end(), {"-i", source.string(), "-map", "0:v:0"});
  // The question mark makes the sound optional; without it a silent source would fail the run.
  if (with_sound)
    arguments.insert(arguments.end(), {"-map", "0:a:0?", "-c:a", "pcm_s16le"});
  else
    arguments.emplace_back("-an");
  if (filter) arguments.insert(arguments.end(), {"-vf", *filter});
  arguments.insert(arguments.end(),
                   {"-c:v", "prores_ks", "-profile:v", alpha ? "4444" : "hq", "-pix_fmt", intermediate_format});
  if (alpha) arguments.insert(arguments.end(), {"-alpha_bits", "16"});
  arguments.push_back(intermediate.path.string());
  if (auto ran = av::ffmpeg::run(ffmpeg, arguments); !ran) return unexpected(std::move(ran.error()));

  const std::string name = last_path_component(source.string());
  const auto failed = [&](const std::error_code& error) {
    return unexpected(MediaError::failed(fmt::format("Exporting {} to HEVC: {}", name, error.message())));
  };
  if (alpha) {
    // The HEVC encoder here has no alpha layer: the ProRes 4444 intermediate is the result.
    std::error_code moved;
    // Moving the file into the result's temporary leaves nothing for the removal at the end, which
    // ignores that.
    std::filesystem::rename(intermediate.path, result.temporary(), moved);
    if (moved) return failed(moved);
    if (auto committed = result.commit(); !committed) return failed(committed.error());
    return true;
  }
  // The hvc1 tag is the one QuickTime expects for HEVC. Sound was already made PCM by the first
  // run, so it is only copied.
  std::vector<std::string> export_arguments = {
      "-y",  "-v",   "error",   "-i",           intermediate.path.string(), "-map",
      "0",   "-c:v", "libx265", "-x265-params", "log-level=error",          "-tag:v",
      "hvc1"};
  if (with_sound) export_arguments.insert(export_arguments.end(), {"-c:a", "copy"});
  export_arguments.insert(export_arguments.end(), {"-f", "mov", result.temporary().string()});
  if (auto exported = av::ffmpeg::run(ffmpeg, export_arguments); !exported)
    return unexpected(MediaError::failed(fmt::format("Exporting {} to HEVC: {}", name, exported.error().text())));
  if (auto committed = result.commit(); !committed) return failed(committed.error());
  return false;
}

}  // namespace corvelin::hevc_transcoder

/*
 * Turns a movie or a still into numbered JPEG files and returns the strip that names them; storing
 * the strip is left to the caller. For a movie, one pass over the decoded frames fills evenly
 * spaced time slots, and each chosen frame is scaled by the reader, turned upright and written. A
 * still is decoded, converted to bytes and scaled here. Both paths end in write_jpeg, which
 * compresses in memory before it opens the target file.
 */
#include "media/analysis/thumbnails.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "core/files/file_descriptor.h"
#include "core/files/project_folder.h"
#include "core/text/path_parts.h"
#include "media/io/decode/av_reader.h"
#include "media/io/libav/format_context.h"
#include "media/io/probe/file_facts.h"
#include "media/io/stills/jpeg_errors.h"
#include "media/io/stills/still.h"
#include "media/io/stills/still_decoder.h"

namespace corvelin::av::platform::thumbnails {
namespace {

constexpr int kQuality = 70;
// Widths outside this are taken as its ends, and strips as long as a day of one-second frames end there.
constexpr std::int64_t kWidestThumbnail = 8192;
constexpr std::size_t kMostSlots = 86'400;

std::string file_name(const std::filesystem::path& path) {
  return last_path_component(project_folder::path_string(path));
}

// Holds what a compression must release. It lives in write_jpeg's frame, not in compress, so a
// jump out of libjpeg skips no destructor and the fields keep their values. The output buffer is
// allocated by libjpeg with malloc, hence the free; `made` keeps the destructor from destroying a
// compressor that was never created.
struct JpegWriter {
  jpeg_compress_struct info{};
  JpegFailure failure{};
  unsigned char* output = nullptr;
  unsigned long size = 0;
  bool made = false;
  ~JpegWriter() {
    if (made) jpeg_destroy_compress(&info);
    std::free(output);
  }
};

// The colours of premultiplied pixels are already those of the picture over black, so the fourth byte is skipped.
bool compress(JpegWriter* writer, const Bitmap* image, int quality) {
  // A libjpeg error jumps back to this line with a nonzero value. Nothing with a destructor may be
  // declared below it in this function, since the jump would skip it.
  if (setjmp(writer->failure.jump)) return false;
  jpeg_create_compress(&writer->info);
  writer->made = true;
  jpeg_mem_dest(&writer->info, &writer->output, &writer->size);
  writer->info.image_width = image->width;
  writer->info.image_height = image->height;
  writer->info.input_components = 4;
  writer->info.in_color_space = image->order == Bitmap::Order::rgba ? JCS_EXT_RGBX : JCS_EXT_BGRX;
  // The defaults are derived from the input colour space, so that must be set before this call.
  jpeg_set_defaults(&writer->info);
  jpeg_set_quality(&writer->info, quality, TRUE);
  jpeg_start_compress(&writer->info, TRUE);
  const std::size_t stride = std::size_t{image->width} * 4;
  // The library advances next_scanline as it takes rows. The row address trusts that the pixel
  // buffer holds width x height x 4 bytes, which write_jpeg checks first.
  while (writer->info.next_scanline < writer->info.image_height) {
    JSAMPROW row[1] = {const_cast<JSAMPLE*>(image->pixels.data() + writer->info.next_scanline * stride)};
    jpeg_write_scanlines(&writer->info, row, 1);
  }
  jpeg_finish_compress(&writer->info);
  return true;
}

// The stream index of the file's first video track, as libav numbers them.
std::optional<int> first_video_stream(const std::filesystem::path& path) {
  const auto context = libav::open_input(path);
  if (!context) return std::nullopt;
  for (unsigned i = 0; i < (*context)->nb_streams; ++i) {
    const AVStream& stream = *(*context)->streams[i];
    // Cover art also appears as a video stream, marked as an attached picture, and must not be
    // taken for the movie.
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC))
      return static_cast<int>(i);
  }
  return std::nullopt;
}

// A track transform that turns by quarter turns or mirrors, as whole numbers; other transforms draw as stored.
struct QuarterTurn {
  int a = 1, b = 0, c = 0, d = 1;

  // Rounds each term to -1, 0 or 1, so 0.9999 counts as 1 and a scale of 2 does too. The clamp
  // keeps huge values within what lround can return, and non-finite ones become 0. A 45 degree
  // turn has terms near 0.7 that all round to 1 or -1; that is neither form below, so the identity
  // is used.
  static QuarterTurn of(const quicktime::TrackTransform& t) {
    const auto unit = [](double v) {
      return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, -1.0, 1.0))) : 0;
    };
    const QuarterTurn turn{unit(t.a), unit(t.b), unit(t.c), unit(t.d)};
    const bool straight = std::abs(turn.a) == 1 && std::abs(turn.d) == 1 && turn.b == 0 && turn.c == 0;
    const bool across = turn.a == 0 && turn.d == 0 && std::abs(turn.b) == 1 && std::abs(turn.c) == 1;
    return straight || across ? turn : QuarterTurn{};
  }
  // Only the across form has a == 0, so this one term tells whether width and height change
  // places.
  bool swaps() const { return a == 0; }
};

// The stored BGRA frame put the way the track shows it.
std::optional<Bitmap> turned(const AVFrame& frame, QuarterTurn turn) {
  if (frame.format != AV_PIX_FMT_BGRA || frame.data[0] == nullptr || frame.width <= 0 || frame.height <= 0)
    return std::nullopt;
  const std::int64_t sw = frame.width, sh = frame.height;
  Bitmap out;
  out.order = Bitmap::Order::bgra;
  out.width = static_cast<std::uint32_t>(turn.swaps() ? sh : sw);
  out.height = static_cast<std::uint32_t>(turn.swaps() ? sw : sh);
  out.pixels.resize(std::size_t{out.width} * out.height * 4);
  // A negative term runs its axis from 0 down to -(size - 1), and the offset moves that back to
  // start at 0. With a 4 x 2 frame and a = 0, b = 1, c = -1, d = 0 the output is 2 x 4 and ox is
  // 1: stored pixel (0, 0) lands at (1, 0) and (3, 1) at (0, 3).
  const std::int64_t ox = (turn.a < 0 ? sw - 1 : 0) + (turn.c < 0 ? sh - 1 : 0);
  const std::int64_t oy = (turn.b < 0 ? sw - 1 : 0) + (turn.d < 0 ? sh - 1 : 0);
  for (std::int64_t y = 0; y < sh; ++y) {
    // Rows are addressed by linesize because libav may pad them beyond width x 4 bytes.
    const std::uint8_t* row = frame.data[0] + y * frame.linesize[0];
    if (turn.a == 1 && turn.d == 1) {
      std::memcpy(out.pixels.data() + y * sw * 4, row, static_cast<std::size_t>(sw) * 4);
      continue;
    }
    for (std::int64_t x = 0; x < sw; ++x) {
      const std::int64_t X = turn.a * x + turn.c * y + ox, Y = turn.b * x + turn.d * y + oy;
      std::memcpy(out.pixels.data() + (Y * out.width + X) * 4, row + x * 4, 4);
    }
  }
  return out;
}

// Premultiplied floats as bytes, rounded.
Bitmap bytes_of(const stills::StillImage& still) {
  // The order stays at its default, rgba, which scaled assumes.
  Bitmap out;
  out.width = still.width;
  out.height = still.height;
  out.has_alpha = still.has_alpha;
  out.pixels.resize(still.pixels.size());
  // Clamping first keeps values outside 0 to 1 from wrapping. Adding 0.5 makes the truncating cast
  // round: 0.5 gives 127.5 + 0.5 = 128.
  for (std::size_t i = 0; i < still.pixels.size(); ++i)
    out.pixels[i] = static_cast<std::uint8_t>(std::clamp(still.pixels[i], 0.0f, 1.0f) * 255.0f + 0.5f);
  return out;
}

// Expects rgba pixels and gives nothing when the scaler can't be made or returns too few rows.
// Averaging premultiplied colours keeps the hidden colour of transparent pixels out of the edges.
std::optional<Bitmap> scaled(const Bitmap& image, std::uint32_t width, std::uint32_t height) {
  if (width == image.width && height == image.height) return image;
  SwsContext* scaler = sws_getContext(static_cast<int>(image.width), static_cast<int>(image.height), AV_PIX_FMT_RGBA,
                                      static_cast<int>(width), static_cast<int>(height), AV_PIX_FMT_RGBA, SWS_AREA,
                                      nullptr, nullptr, nullptr);
  if (scaler == nullptr) return std::nullopt;
  Bitmap out;
  out.width = width;
  out.height = height;
  out.has_alpha = image.has_alpha;
  out.pixels.resize(std::size_t{width} * height * 4);
  const std::uint8_t* source[4] = {image.pixels.data(), nullptr, nullptr, nullptr};
  const int source_stride[4] = {static_cast<int>(image.width * 4), 0, 0, 0};
  std::uint8_t* target[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
  const int target_stride[4] = {static_cast<int>(width * 4), 0, 0, 0};
  const int rows = sws_scale(scaler, source, source_stride, 0, static_cast<int>(image.height), target, target_stride);
  sws_freeContext(scaler);
  if (rows != static_cast<int>(height)) return std::nullopt;
  return out;
}

}  // namespace

// A strip has at most 86,400 slots, so its highest index, 86399, still fits five digits and the
// names sort in time order.
std::string thumbnail_name(std::size_t index) { return fmt::format("t{:05}.jpg", index); }

Result<void, MediaError> write_jpeg(const Bitmap& image, const std::filesystem::path& path) {
  return write_jpeg(image, path, kQuality);
}

Result<void, MediaError> write_jpeg(const Bitmap& image, const std::filesystem::path& path, int quality) {
  const std::string name = path.has_filename() ? path.filename().string() : std::string();
  const MediaError failed = MediaError::failed(fmt::format("Couldn't write {}", name));
  // The size check is what lets compress walk the rows without bounds checks of its own; the
  // dimension limit is libjpeg's.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4 ||
      image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
    return unexpected(failed);
  JpegWriter writer;
  // The error handler must be in place before the compressor is created, because creating it can
  // already fail; libjpeg keeps this pointer when it clears the rest.
  writer.info.err = jpeg_failure_handling(writer.failure);
  // Compressing comes before opening, as O_TRUNC would empty an existing file even when there is
  // no picture to put in it.
  if (!compress(&writer, &image, std::clamp(quality, 0, 100))) return unexpected(failed);
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  // Closing is checked too, since some file systems report a failed write only then.
  if (file.get() < 0 ||
      !write_all(file.get(), std::string_view(reinterpret_cast<const char*>(writer.output), writer.size)) ||
      file.close() != 0)
    return unexpected(failed);
  return {};
}

// Walks slots and decoded frames together in one pass, so it needs frames in presentation order
// and keeps only the latest one it has passed. `check` is called without a test and must hold a
// function; `progress` may be empty.
Result<ThumbnailStrip, MediaError> filmstrip(const std::filesystem::path& path, std::int64_t width,
                                             const std::filesystem::path& folder, const StopCheck& check,
                                             const Progress& progress, double interval,
                                             std::optional<SecondsRange> range) {
  const std::string name = file_name(path);
  const auto asset = read_asset(path);
  if (!asset || asset->video.empty())
    return unexpected(MediaError::not_applicable(fmt::format("{} has no video", name)));
  const VideoTrackFacts& track = asset->video.front();
  const quicktime::TrackTransform& t = track.transform;
  // The size as shown, with signs that abs drops below. A 1920 x 1080 track with a = 0, b = 1, c =
  // -1, d = 0 gives dw = -1080 and dh = 1920; at width 320 the height is 568.9, made even as 2 x
  // round(284.4) = 568.
  const double dw = track.width * t.a + track.height * t.c, dh = track.width * t.b + track.height * t.d;
  if (dw == 0 || std::isnan(dw) || dh == 0 || std::isnan(dh))
    return unexpected(MediaError::failed(fmt::format("{} has an empty picture", name)));
  width = std::clamp<std::int64_t>(width, 2, kWidestThumbnail);
  const double wanted = 2 * std::round(std::abs(dh) * static_cast<double>(width) / std::abs(dw) / 2);
  const auto height = static_cast<std::int64_t>(
      std::clamp(std::isfinite(wanted) ? wanted : 2.0, 2.0, static_cast<double>(kWidestThumbnail)));

  const double start = range ? range->start : 0;
  const double span = range ? range->duration : asset->duration_seconds.value_or(0);
  const bool stepping = interval > 0 && std::isfinite(interval);
  // A last partial interval still gets a slot: 10 s every 4 s is 2.5, so three slots at 0, 4 and 8
  // s. An interval that is zero, negative or not finite gives one slot at the start.
  const double slots = stepping ? std::ceil(span / interval) : 1;
  // An unknown duration, an empty span or NaN fails the comparison and gives one slot. The limit
  // is applied before the cast, which could not represent an infinite value.
  const std::size_t count = slots >= 1 ? static_cast<std::size_t>(std::min<double>(slots, kMostSlots)) : 1;
  // Without stepping this is 0, so the single slot takes only a frame whose time equals the start.
  const double tolerance = stepping ? interval / 2 : 0;
  const auto time_of = [&](std::size_t i) { return start + (stepping ? interval * static_cast<double>(i) : 0); };

  const QuarterTurn turn = QuarterTurn::of(t);
  // The reader scales frames as stored, before they are turned, so a quarter turn asks for the
  // sides swapped: 568 x 320 for a picture shown as 320 x 568.
  const PixelSize read_size = turn.swaps() ? PixelSize(height, width) : PixelSize(width, height);
  std::unique_ptr<AvReader> reader;
  // With no usable stream or start the reader stays null, each slot stays empty and the function
  // ends in the "No frames" error.
  if (const auto stream = first_video_stream(path); stream && std::isfinite(start)) {
    const Time from = Time::from_seconds(std::max(start, 0.0));
    // The last slot may take a frame up to half an interval late, and the extra tick keeps that
    // moment inside the range. Three slots from 2 s at 1 s end at 4.5 s plus the tick.
    const Time to = Time::from_seconds(time_of(count - 1) + tolerance) + Time{1};
    reader = AvReader::open({path, *stream}, PixelLayout::bgra, from, to - from, read_size);
  }

  std::vector<std::optional<std::string>> names(count);
  std::optional<frame_recovery::Sample> showing;  // the latest frame at or before the next slot's time
  std::size_t next = 0;
  // Fills slot `next` from the frame showing at its time or the first one after it, within half an interval.
  const auto fill = [&](const std::optional<frame_recovery::Sample>& after) -> Result<void, MediaError> {
    if (auto stop = check(); !stop) return stop;
    const double at = time_of(next);
    const frame_recovery::Sample* chosen = nullptr;
    // The frame already showing wins whenever it is near enough, even if the next is closer. For a
    // slot at 2 s with a 1 s interval, frames at 1.6 and 2.1 s give the first; with 1.4 s in place
    // of 1.6 the gap is 0.6, over the 0.5 allowed, so 2.1 is taken.
    if (showing && at - showing->presentation.seconds() <= tolerance) {
      chosen = &*showing;
    } else if (after && after->presentation.seconds() - at <= tolerance) {
      chosen = &*after;
    }
    // Only the pictures a slot takes are scaled.
    const auto scaled_frame = chosen ? reader->converted(*chosen) : std::nullopt;
    // A frame that can't be converted or turned leaves its slot empty for a neighbour to cover,
    // while a failed write ends the strip.
    if (scaled_frame && scaled_frame->buffer) {
      if (auto picture = turned(scaled_frame->buffer->frame(), turn)) {
        std::string file = thumbnail_name(next);
        if (auto written = write_jpeg(*picture, folder / file); !written) return unexpected(written.error());
        names[next] = std::move(file);
      }
    }
    // Advances even when the slot got no picture, or the loops below would not end.
    ++next;
    // Reports every sixteenth slot only: 40 slots give 0.4 and 0.8, and a strip of fewer than 16
    // reports nothing.
    if (next % 16 == 0 && progress) progress(static_cast<double>(next) / static_cast<double>(count));
    return {};
  };
  while (reader && next < count) {
    std::optional<frame_recovery::Sample> sample = reader->next_decoded();
    if (!sample) break;
    // Only a frame later than the slot settles what was showing then; one at exactly the slot's
    // time becomes `showing` first. After a gap one frame can settle several slots.
    while (next < count && sample->presentation.seconds() > time_of(next)) {
      if (auto filled = fill(sample); !filled) return unexpected(filled.error());
    }
    // Moved only after the loop, because fill compares the old `showing` with this sample.
    showing = std::move(sample);
  }
  // The frames have run out, so the remaining slots can use only the last one shown, if it is near
  // enough.
  while (next < count) {
    if (auto filled = fill(std::nullopt); !filled) return unexpected(filled.error());
  }

  // The search below has no bound of its own and relies on at least one slot having a name.
  if (std::none_of(names.begin(), names.end(), [](const auto& n) { return n.has_value(); }))
    return unexpected(MediaError::failed(fmt::format("No frames could be read from {}", name)));
  ThumbnailStrip strip;
  strip.width = width;
  strip.height = height;
  strip.interval = interval;
  strip.files.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (names[i]) {
      strip.files.push_back(*names[i]);
      continue;
    }
    // Looks outward one step at a time, testing the earlier side first. With names only at 0 and 4
    // of five slots, slot 2 takes 0 on the tie and slot 3 takes 4. Testing distance <= i first
    // keeps the unsigned subtraction from wrapping.
    for (std::size_t distance = 1;; ++distance) {
      if (distance <= i && names[i - distance]) {
        strip.files.push_back(*names[i - distance]);
        break;
      }
      if (i + distance < count && names[i + distance]) {
        strip.files.push_back(*names[i + distance]);
        break;
      }
    }
  }
  return strip;
}

Result<ThumbnailStrip, MediaError> image_thumbnail(const std::filesystem::path& path, std::int64_t width,
                                                   const std::filesystem::path& folder) {
  const auto probe = probe_image(path);
  if (!probe) return unexpected(probe.error());
  const std::int64_t pixel_width = probe->width.value_or(0), pixel_height = probe->height.value_or(0);
  // Keeps the division below from dividing by a missing width, which reads as 0.
  const std::int64_t shown_width = pixel_width < 2 ? 1 : pixel_width;
  const std::int64_t longest = std::max(pixel_width, pixel_height);
  // Turns the wanted width into a limit on the longest side, capped so that a still is not
  // enlarged. A 3000 x 4000 still at width 300 gets round(300 x 4000 / 3000) = 400, so it becomes
  // 300 x 400; a 100 x 50 one stays as it is.
  const std::int64_t max_pixels = std::min<std::int64_t>(
      longest,
      std::llround(static_cast<double>(width) * static_cast<double>(longest) / static_cast<double>(shown_width)));
  const MediaError failed = MediaError::failed(fmt::format("Couldn't make a thumbnail of {}", file_name(path)));
  const auto still = decode_still(path);
  // The limit is below 1 when the probe found no size or the asked width is not positive.
  if (!still || max_pixels < 1) return unexpected(failed);
  const double longest_side = std::max(still->width, still->height);
  // Scales a decoded side by the limit over the longest side, never below 1: a 1000 x 1 still
  // limited to 100 would otherwise round to no height.
  const auto side = [&](std::uint32_t length) {
    return static_cast<std::uint32_t>(std::max<std::int64_t>(
        1, std::llround(static_cast<double>(length) * static_cast<double>(max_pixels) / longest_side)));
  };
  const auto thumbnail = scaled(bytes_of(*still), side(still->width), side(still->height));
  if (!thumbnail) return unexpected(failed);
  const std::string file = thumbnail_name(0);
  if (auto written = write_jpeg(*thumbnail, folder / file); !written) return unexpected(written.error());
  ThumbnailStrip strip;
  // Records the size actually made, which for a small still is less than the width asked for.
  strip.width = thumbnail->width;
  strip.height = thumbnail->height;
  strip.files = {file};
  strip.interval = 0;
  return strip;
}

}  // namespace corvelin::av::platform::thumbnails

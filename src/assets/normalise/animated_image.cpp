/*
 * Reads GIF, WebP and APNG animations from memory in two passes over the same bytes. The first
 * pass gathers the canvas size and one delay per frame and turns down input beyond the limits; the
 * second decodes and hands each frame to a callback as a whole RGBA canvas. The delay list ties
 * the passes together: the callback gets the indexes in order, with an empty optional for a frame
 * that can't be made, until the list ends or it returns false. The movie export builds on this by
 * adding up the delays to place each picture in time.
 */
#include "assets/normalise/animated_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <fmt/format.h>
#include <gif_lib.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include "core/files/read_whole_file.h"
#include "media/io/libav/format_context.h"
#include "media/io/libav/scaler.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using Container = AnimatedImage::Container;

// The facts gathered before any frame is decoded.
struct Outline {
  // Canvas size, not the size of a single frame, which may cover just a part of it.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Seconds, already passed through AnimatedImage::delay; its length is the frame count the second
  // pass has to honour.
  std::vector<double> delays;
};

// Zero sides fail as well. The sides are checked before the area, so the product is taken of
// bounded numbers.
bool within_canvas_limits(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= AnimatedImage::kLargestSide && height <= AnimatedImage::kLargestSide &&
         width * height <= AnimatedImage::kLargestCanvas;
}

// The order of the checks matters: the canvas and the frame count are bounded before they are
// multiplied, so the total can't wrap round and pass.
bool within_limits(const Outline& outline) {
  const std::uint64_t pixels = std::uint64_t{outline.width} * outline.height;
  return within_canvas_limits(outline.width, outline.height) && outline.delays.size() <= AnimatedImage::kMostFrames &&
         pixels * outline.delays.size() <= AnimatedImage::kMostDecodedPixels;
}

// Goes by the leading signature and not by a file name. In a RIFF file bytes 4 to 7 hold a size,
// so they are skipped and the form type at byte 8 decides. A still PNG has the same signature as
// an APNG and takes that path too.
std::optional<Container> container_of(std::string_view bytes) {
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return Container::gif;
  if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return Container::webp;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return Container::apng;
  return std::nullopt;
}

// ---- GIF ---------------------------------------------------------------------------------------------------

struct GifReader {
  // A view, not a copy: the bytes have to outlive the reader.
  std::string_view bytes;
  std::size_t at = 0;

  // giflib's input callback. Near the end it hands over what is left, and giflib takes a count
  // short of the one wanted as a read error, which is how cut-off files show up.
  static int read(GifFileType* gif, GifByteType* out, int wanted) {
    auto* self = static_cast<GifReader*>(gif->UserData);
    const std::size_t left = self->bytes.size() - self->at;
    const std::size_t given = std::min(left, static_cast<std::size_t>(std::max(wanted, 0)));
    std::memcpy(out, self->bytes.data() + self->at, given);
    self->at += given;
    return static_cast<int>(given);
  }
};

// Lets a unique_ptr close the decoder on each early return; the close error is of no use by then.
struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using Gif = std::unique_ptr<GifFileType, GifCloser>;

// giflib keeps the reader's address for later reads, so the reader must stay in place and outlive
// the result. Callers declare it before the Gif so that it is destroyed after it. The result is
// null when the header can't be read.
Gif open_gif(GifReader& reader) {
  int error = 0;
  return Gif(DGifOpen(&reader, &GifReader::read, &error));
}

// The graphics control of the next image: disposal, transparent index and delay in hundredths.
struct Control {
  int disposal = DISPOSAL_UNSPECIFIED;
  // Stands for no transparency: it is negative, so no palette index equals it.
  int transparent = NO_TRANSPARENT_COLOR;
  int delay = 0;
};

// Reads one extension to its end and, if it is a graphics control, stores its values in `control`.
// Other extensions leave `control` alone, so a comment between a graphics control and its image
// does no harm; of two graphics controls the later wins. False means the stream is broken.
bool skip_extension(GifFileType* gif, GifByteType* block, Control* control) {
  int code = 0;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  // The first byte of a block is its length, so at least 4 data bytes must be there before they
  // are parsed.
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && control != nullptr) {
    GraphicsControlBlock gcb;
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
      control->disposal = gcb.DisposalMode;
      control->transparent = gcb.TransparentColor;
      control->delay = gcb.DelayTime;
    }
  }
  // The remaining sub-blocks have to be consumed, or the next record would be read from the middle
  // of this one.
  while (block != nullptr)
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

// Walks the records and steps over the compressed image data without unpacking it. Damage part way
// through keeps the frames found before it; a bad header or a broken limit gives no outline at
// all.
std::optional<Outline> gif_outline(std::string_view bytes) {
  GifReader reader{bytes};
  Gif gif = open_gif(reader);
  if (!gif) return std::nullopt;
  Outline outline{
      static_cast<std::uint32_t>(std::max(gif->SWidth, 0)), static_cast<std::uint32_t>(std::max(gif->SHeight, 0)), {}};
  if (!within_canvas_limits(outline.width, outline.height)) return std::nullopt;
  Control control;
  // Every pixel of every frame is decoded, even outside the screen: frames larger than the limits, or more of
  // them than the budget, would take unbounded time for a small file.
  std::uint64_t frame_pixels = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;  // a damaged tail ends the frames
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!skip_extension(gif.get(), nullptr, &control)) break;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
      const auto frame_w = static_cast<std::uint64_t>(std::max(gif->Image.Width, 0));
      const auto frame_h = static_cast<std::uint64_t>(std::max(gif->Image.Height, 0));
      frame_pixels += frame_w * frame_h;
      if (frame_w > AnimatedImage::kLargestSide || frame_h > AnimatedImage::kLargestSide ||
          frame_pixels > AnimatedImage::kMostDecodedPixels)
        return std::nullopt;
      int code_size = 0;
      GifByteType* block = nullptr;
      // Fetches the raw code blocks, which end with a null block. An image whose blocks break off
      // is not counted, and the walk stops there.
      if (DGifGetCode(gif.get(), &code_size, &block) == GIF_ERROR) break;
      bool whole = true;
      while (block != nullptr)
        if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) {
          whole = false;
          break;
        }
      if (!whole) break;
      // Hundredths to seconds: 10 gives 0.1 s, while 1 gives 0.01 s, which is too short and
      // becomes 0.1 s as well.
      outline.delays.push_back(AnimatedImage::delay(control.delay / 100.0, control.delay / 100.0));
      // A graphics control applies to one image, so the next starts from the defaults.
      control = Control{};
      // giflib keeps a record of every image it has seen: stop before that list grows past the limit.
      if (outline.delays.size() > AnimatedImage::kMostFrames) return std::nullopt;
    } else {
      break;
    }
  }
  return outline;
}

// GIF images are patches, so one canvas is kept from frame to frame: draw the patch, hand over the
// whole canvas, then apply the disposal before the next patch. The callback sees a view of that
// canvas, which changes once the call returns.
void gif_frames(std::string_view bytes, const Outline& outline,
                const std::function<bool(std::size_t, const std::optional<RgbaView>&)>& take) {
  const std::size_t count = outline.delays.size();
  std::size_t index = 0;
  // Reports the frames not yet handed over as missing, so the callback still gets each index the
  // outline promised.
  const auto rest_unmade = [&] {
    for (; index < count; ++index)
      if (!take(index, std::nullopt)) return;
  };
  GifReader reader{bytes};
  Gif gif = open_gif(reader);
  if (!gif) return rest_unmade();
  const std::uint32_t width = outline.width, height = outline.height;
  std::vector<std::uint8_t> canvas(std::size_t{width} * height * 4, 0), previous;
  std::vector<GifPixelType> line;
  Control control;
  while (index < count) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR || type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      if (!skip_extension(gif.get(), nullptr, &control)) break;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    const int frame_w = std::max(desc.Width, 0), frame_h = std::max(desc.Height, 0);
    // Has to be saved before the first row is drawn, as it is what the next frame will start from.
    if (control.disposal == DISPOSE_PREVIOUS) previous = canvas;
    // Every row must be read to reach the next record, even those outside the canvas.
    line.assign(static_cast<std::size_t>(frame_w), 0);
    bool read_all = true;
    // Places one decoded row at the patch's offset and clips it to the canvas; 64-bit sums keep
    // the offsets from overflowing. Transparent entries, and those beyond the palette, leave the
    // pixel below as it was.
    const auto draw_row = [&](int row) {
      const std::int64_t y = std::int64_t{desc.Top} + row;
      if (y < 0 || y >= height || colours == nullptr) return;
      for (int col = 0; col < frame_w; ++col) {
        const std::int64_t x = std::int64_t{desc.Left} + col;
        if (x < 0 || x >= width) continue;
        const int entry = line[static_cast<std::size_t>(col)];
        if (entry == control.transparent || entry >= colours->ColorCount) continue;
        const GifColorType& c = colours->Colors[entry];
        std::uint8_t* p = canvas.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
      }
    };
    if (frame_w > 0) {
      if (desc.Interlace) {
        // Interlaced rows are stored in four passes. For 10 rows the order is 0, 8, then 4, then
        // 2, 6, then 1, 3, 5, 7, 9, so each decoded line is drawn at its real row and not at the
        // next one down.
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4 && read_all; ++pass)
          for (int row = kStart[pass]; row < frame_h && read_all; row += kStep[pass]) {
            read_all = DGifGetLine(gif.get(), line.data(), frame_w) == GIF_OK;
            if (read_all) draw_row(row);
          }
      } else {
        for (int row = 0; row < frame_h && read_all; ++row) {
          read_all = DGifGetLine(gif.get(), line.data(), frame_w) == GIF_OK;
          if (read_all) draw_row(row);
        }
      }
    } else {
      // With no width there is no line to ask for, so the data blocks are stepped over to reach
      // the next record.
      int code_size = 0;
      GifByteType* block = nullptr;
      read_all = DGifGetCode(gif.get(), &code_size, &block) == GIF_OK;
      while (read_all && block != nullptr) read_all = DGifGetCodeNext(gif.get(), &block) == GIF_OK;
    }
    // A missing palette costs this frame alone, since its data was read and the next record can be
    // found. A failed read loses the place in the stream, so the loop ends and the remaining
    // frames are reported as missing.
    if (!read_all || colours == nullptr) {
      if (!take(index++, std::nullopt)) return;
      if (!read_all) break;
    } else if (!take(index++, RgbaView{canvas, width, height})) {
      return;
    }
    // Disposal comes after the callback because it prepares the canvas for the next frame and must
    // not show in this one.
    if (control.disposal == DISPOSE_BACKGROUND) {
      // Restoring to the background leaves the frame's area transparent.
      for (std::int64_t y = std::max<std::int64_t>(desc.Top, 0);
           y < std::min<std::int64_t>(std::int64_t{desc.Top} + frame_h, height); ++y)
        for (std::int64_t x = std::max<std::int64_t>(desc.Left, 0);
             x < std::min<std::int64_t>(std::int64_t{desc.Left} + frame_w, width); ++x)
          std::memset(canvas.data() + (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4, 0, 4);
    } else if (control.disposal == DISPOSE_PREVIOUS && previous.size() == canvas.size()) {
      // Swapping avoids a second copy; what is left in `previous` is overwritten before it is next
      // used.
      canvas.swap(previous);
    }
    control = Control{};
  }
  rest_unmade();
}

// ---- WebP --------------------------------------------------------------------------------------------------

struct DemuxCloser {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderCloser {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Reads the frame headers through the demuxer without decoding pictures. The frame count is
// checked before the list is filled, and the bytes must outlive the demuxer, which refers to them.
std::optional<Outline> webp_outline(std::string_view bytes) {
  const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  const std::unique_ptr<WebPDemuxer, DemuxCloser> demux(WebPDemux(&data));
  if (!demux) return std::nullopt;
  Outline outline{
      WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH), WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT), {}};
  if (!within_canvas_limits(outline.width, outline.height)) return std::nullopt;
  if (WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT) > AnimatedImage::kMostFrames) return std::nullopt;
  WebPIterator frame;
  // Frame numbers start at 1 here; 0 would ask libwebp for the last frame.
  if (WebPDemuxGetFrame(demux.get(), 1, &frame)) {
    do {
      // Milliseconds to seconds: 40 gives 0.04 s, and 0 falls back to 0.1 s.
      outline.delays.push_back(AnimatedImage::delay(frame.duration / 1000.0, frame.duration / 1000.0));
    } while (WebPDemuxNextFrame(&frame));
    WebPDemuxReleaseIterator(&frame);
  }
  return outline;
}

// libwebp's animation decoder does the blending and disposal itself, so each result is already a
// whole canvas. If the decoder can't be set up, `decoder` stays null and the last loop reports all
// frames as missing.
void webp_frames(std::string_view bytes, const Outline& outline,
                 const std::function<bool(std::size_t, const std::optional<RgbaView>&)>& take) {
  const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  std::unique_ptr<WebPAnimDecoder, AnimDecoderCloser> decoder;
  if (WebPAnimDecoderOptionsInit(&options)) {
    options.color_mode = MODE_RGBA;  // straight alpha
    options.use_threads = 0;
    decoder.reset(WebPAnimDecoderNew(&data, &options));
  }
  WebPAnimInfo info;
  // The span below takes its size from the outline, so the decoder's canvas must match it or the
  // view would run past the buffer.
  const bool same_canvas = decoder && WebPAnimDecoderGetInfo(decoder.get(), &info) &&
                           info.canvas_width == outline.width && info.canvas_height == outline.height;
  std::size_t index = 0;
  for (; same_canvas && index < outline.delays.size() && WebPAnimDecoderHasMoreFrames(decoder.get()); ++index) {
    // Owned by the decoder and valid until the next frame is fetched, so the callback must copy
    // what it wants to keep. The time stamp goes unused because the delays come from the outline.
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) break;
    const std::size_t size = std::size_t{outline.width} * outline.height * 4;
    if (!take(index, RgbaView{std::span<const std::uint8_t>(canvas, size), outline.width, outline.height})) return;
  }
  // Reached on a decoding error as well as when the decoder has fewer frames than the outline.
  for (; index < outline.delays.size(); ++index)
    if (!take(index, std::nullopt)) return;
}

// ---- APNG --------------------------------------------------------------------------------------------------

// libavformat reading from the bytes in memory, through its APNG demuxer only.
struct MemoryInput {
  std::string_view bytes;
  std::int64_t at = 0;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;

  // The end must be reported as AVERROR_EOF, since libavformat does not take 0 bytes as the end of
  // the input.
  static int read(void* opaque, std::uint8_t* out, int wanted) {
    auto* self = static_cast<MemoryInput*>(opaque);
    const std::int64_t left = static_cast<std::int64_t>(self->bytes.size()) - self->at;
    if (left <= 0) return AVERROR_EOF;
    const int given = static_cast<int>(std::min<std::int64_t>(left, wanted));
    std::memcpy(out, self->bytes.data() + self->at, static_cast<std::size_t>(given));
    self->at += given;
    return given;
  }
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<MemoryInput*>(opaque);
    const auto size = static_cast<std::int64_t>(self->bytes.size());
    // A request for the total size, which must not move the position.
    if (whence & AVSEEK_SIZE) return size;
    std::int64_t target = offset;
    // The mask drops extra flags such as AVSEEK_FORCE and leaves the plain SEEK_ values.
    if ((whence & 3) == SEEK_CUR)
      target = self->at + offset;
    else if ((whence & 3) == SEEK_END)
      target = size + offset;
    // A target outside the bytes is refused with the position unchanged; the very end is allowed,
    // and the next read there reports end of file.
    if (target < 0 || target > size) return -1;
    self->at = target;
    return target;
  }

  // Does not throw for libav failures: when a step fails `format` ends up unusable for reading and
  // stream() returns null, so callers test stream() alone.
  explicit MemoryInput(std::string_view data) : bytes(data) {
    av::libav::quiet_logging();
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
    if (buffer == nullptr) return;
    io = avio_alloc_context(buffer, kBuffer, 0, this, &MemoryInput::read, nullptr, &MemoryInput::seek);
    if (io == nullptr) {
      // Until the I/O context exists nothing else owns the buffer, so it is freed here.
      av_free(buffer);
      return;
    }
    format = avformat_alloc_context();
    if (format == nullptr) return;
    format->pb = io;
    // Marks `io` as ours, so closing the format leaves it for the destructor to free.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // Every delay as stored (none raised to a default rate), shown once through.
    av_dict_set(&options, "max_fps", "0", 0);
    av_dict_set(&options, "default_fps", "100", 0);
    av_dict_set(&options, "ignore_loop", "1", 0);
    const AVInputFormat* apng = av_find_input_format("apng");
    if (apng == nullptr || avformat_open_input(&format, nullptr, apng, &options) < 0) format = nullptr;
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and on failure.
    av_dict_free(&options);
  }
  ~MemoryInput() {
    // The format goes first because it reads through `io`.
    if (format != nullptr) avformat_close_input(&format);
    if (io != nullptr) {
      // Frees the context's current buffer and not the one first allocated, as libavformat may
      // have replaced it.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
  // libavformat holds `this` as the callback argument, so a copy would leave it pointing at the
  // wrong object.
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;

  AVStream* stream() const { return format != nullptr && format->nb_streams > 0 ? format->streams[0] : nullptr; }
};

// Counts one frame per packet and decodes none. A read error ends the list just as the end of the
// file does, so a damaged file keeps the frames before the damage.
std::optional<Outline> apng_outline(std::string_view bytes) {
  MemoryInput input(bytes);
  AVStream* stream = input.stream();
  if (stream == nullptr) return std::nullopt;
  Outline outline{static_cast<std::uint32_t>(std::max(stream->codecpar->width, 0)),
                  static_cast<std::uint32_t>(std::max(stream->codecpar->height, 0)),
                  {}};
  if (!within_canvas_limits(outline.width, outline.height)) return std::nullopt;
  const double base = av_q2d(stream->time_base);
  av::libav::Packet packet = av::libav::make_packet();
  if (!packet) return std::nullopt;
  while (av_read_frame(input.format, packet.get()) >= 0) {
    // Durations are in units of the stream's time base: with a base of 1/100, a duration of 4 is
    // 0.04 s.
    const double seconds = static_cast<double>(packet->duration) * base;
    outline.delays.push_back(AnimatedImage::delay(seconds, seconds));
    av_packet_unref(packet.get());
    if (outline.delays.size() > AnimatedImage::kMostFrames) return std::nullopt;
  }
  return outline;
}

// Decodes packet by packet, converts each picture to RGBA and copies it into one reused canvas.
// Any failure in the set-up reports all frames as missing.
void apng_frames(std::string_view bytes, const Outline& outline,
                 const std::function<bool(std::size_t, const std::optional<RgbaView>&)>& take) {
  std::size_t index = 0;
  const auto rest_unmade = [&] {
    for (; index < outline.delays.size(); ++index)
      if (!take(index, std::nullopt)) return;
  };
  MemoryInput input(bytes);
  AVStream* stream = input.stream();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_APNG);
  if (stream == nullptr || codec == nullptr) return rest_unmade();
  av::libav::CodecContext context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) return rest_unmade();
  // With frame threading libavcodec holds pictures back, and as no drain request is sent after the
  // last packet, the final ones would never come out.
  context->thread_count = 1;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return rest_unmade();
  av::libav::Packet packet = av::libav::make_packet();
  av::libav::Frame decoded = av::libav::make_frame();
  av::libav::Frame rgba = av::libav::make_frame();
  if (!packet || !decoded || !rgba) return rest_unmade();
  rgba->width = static_cast<int>(outline.width);
  rgba->height = static_cast<int>(outline.height);
  rgba->format = AV_PIX_FMT_RGBA;
  if (av_frame_get_buffer(rgba.get(), 1) < 0) return rest_unmade();
  av::libav::Scaler scaler;
  std::vector<std::uint8_t> canvas(std::size_t{outline.width} * outline.height * 4);
  while (index < outline.delays.size() && av_read_frame(input.format, packet.get()) >= 0) {
    const int sent = avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    // A refused packet uses up one index, so later frames keep their own delays.
    if (sent < 0) {
      if (!take(index++, std::nullopt)) return;
      continue;
    }
    while (index < outline.delays.size() && avcodec_receive_frame(context.get(), decoded.get()) >= 0) {
      // Decoded pictures must have the canvas size; one that differs is reported as missing and
      // not stretched.
      const bool fits = decoded->width == rgba->width && decoded->height == rgba->height;
      const bool made = fits && scaler.convert(*decoded, *rgba, true) == av::libav::Scaler::Outcome::done;
      av_frame_unref(decoded.get());
      if (!made) {
        if (!take(index++, std::nullopt)) return;
        continue;
      }
      // Copied row by row because libav may pad its rows, while RgbaView promises none.
      for (std::uint32_t y = 0; y < outline.height; ++y)
        std::memcpy(canvas.data() + std::size_t{y} * outline.width * 4,
                    rgba->data[0] + static_cast<std::ptrdiff_t>(y) * rgba->linesize[0], std::size_t{outline.width} * 4);
      if (!take(index++, RgbaView{canvas, outline.width, outline.height})) return;
    }
  }
  rest_unmade();
}

}  // namespace

// Takes the first value that is finite and at least 0.02 s, else 0.1 s. So 0.04 stays 0.04, and
// 0.01 with a clamped 0.1 gives 0.1. NaN fails the comparison and infinity the finite test, so the
// result is a positive finite number.
double AnimatedImage::delay(std::optional<double> unclamped, std::optional<double> clamped) {
  constexpr double kShortest = 0.02, kFallback = 0.1;
  if (unclamped && *unclamped >= kShortest && std::isfinite(*unclamped)) return *unclamped;
  if (clamped && *clamped >= kShortest && std::isfinite(*clamped)) return *clamped;
  return kFallback;
}

Result<AnimatedImage, AssetError> AnimatedImage::open(const fs::path& path) {
  const std::string name = path.filename().string();
  // Caps how much is read into memory; a failure of any kind gives the same message, with the file
  // name but not its folder.
  auto bytes = read_file_within(path, kLargestFile, LinkAtName::follow);
  if (!bytes) return unexpected(AssetError::normalise(fmt::format("can't read {}", name)));
  return read(std::move(bytes).value(), name);
}

Result<AnimatedImage, AssetError> AnimatedImage::read(std::string bytes, std::string name) {
  // An unknown signature matches none of the branches below, so the outline stays empty and the
  // read fails.
  const auto container = container_of(bytes);
  std::optional<Outline> outline;
  if (container == Container::gif)
    outline = gif_outline(bytes);
  else if (container == Container::webp)
    outline = webp_outline(bytes);
  else if (container == Container::apng)
    outline = apng_outline(bytes);
  if (!outline) return unexpected(AssetError::normalise(fmt::format("can't read {}", name)));
  if (outline->delays.empty()) return unexpected(AssetError::normalise(fmt::format("{} has no frames", name)));
  // Still needed after the per-format checks: many tiny GIF patches on a large canvas have a small
  // total area, yet each hands over the full canvas.
  if (!within_limits(*outline)) return unexpected(AssetError::normalise(fmt::format("can't read {}", name)));
  AnimatedImage image;
  image.container_ = *container;
  // The outline holds no view into the bytes, so they can be moved now. They are kept whole
  // because each call to frames decodes from the start.
  image.bytes_ = std::move(bytes);
  image.name_ = std::move(name);
  image.delays_ = std::move(outline->delays);
  image.width_ = outline->width;
  image.height_ = outline->height;
  return image;
}

// Rebuilds the outline from the stored facts, so it can be called repeatedly. A picture is valid
// only during its callback, as the canvas behind it is reused.
void AnimatedImage::frames(const std::function<bool(std::size_t, const std::optional<RgbaView>&)>& take) const {
  const Outline outline{width_, height_, delays_};
  switch (container_) {
    case Container::gif: return gif_frames(bytes_, outline, take);
    case Container::webp: return webp_frames(bytes_, outline, take);
    case Container::apng: return apng_frames(bytes_, outline, take);
  }
}

// Streams the frames into a movie without holding them all at once. On failure the partial file is
// deleted and the first error returned.
Result<media_probe::platform::VideoInfo, AssetError> AnimatedImage::write_hevc_with_alpha(
    const fs::path& movie, AlphaVideoWriter::Options options) const {
  auto made = AlphaVideoWriter::create(movie, width_, height_, 0.9, std::move(options));
  if (!made) return unexpected(std::move(made.error()));
  AlphaVideoWriter& writer = **made;
  // The callback can only say stop, so the error itself travels out through this variable.
  std::optional<AssetError> failure;
  double t = 0;
  frames([&](std::size_t index, const std::optional<RgbaView>& frame) {
    if (frame) {
      if (auto appended = writer.append_image(*frame, t); !appended) {
        failure = std::move(appended.error());
        return false;
      }
    }
    // Missing frames add their delay too, so later ones keep their time: with delays of 0.1 s and
    // the second frame missing, the pictures go in at 0 and 0.2 s.
    t += delays_[index];
    return true;
  });
  const double total = std::accumulate(delays_.begin(), delays_.end(), 0.0);
  if (!failure) {
    // The end time is passed because a start time alone would not say how long the last frame
    // lasts.
    if (auto finished = writer.finish(total); !finished) failure = std::move(finished.error());
  }
  if (failure) {
    writer.cancel();
    return unexpected(std::move(*failure));
  }
  media_probe::platform::VideoInfo facts;
  facts.duration = total;
  // An average, as delays may differ: 4 frames over 0.5 s give 8 a second.
  if (total > 0) facts.frame_rate = static_cast<double>(delays_.size()) / total;
  // Taken from the writer, whose sides are rounded up to even, and not from the image.
  facts.width = writer.width();
  facts.height = writer.height();
  facts.has_alpha = true;
  facts.has_video = true;
  facts.has_audio = false;
  return facts;
}

}  // namespace corvelin

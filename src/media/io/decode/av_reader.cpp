#include "media/io/decode/av_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
}

#include "media/io/frames/pixel_pool.h"
#include "media/io/frames/spare_planes.h"
#include "media/io/libav/time_base.h"

namespace corvelin::av::platform {
namespace {

constexpr AVRational kFlicks{1, static_cast<int>(Time::per_second)};

AVPixelFormat format_of(PixelLayout layout) { return layout == PixelLayout::bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12; }

// Each frame thread holds a picture of its own in flight, and past a few they cost more processor time a frame
// than they save in wall time. Streams seldom decode alone either: an export's sources, the scanner's pieces and
// the viewer's lanes decode side by side with the renderer and the encoder. Four threads decode 1080p several
// times faster than real time; pictures larger than that take four times the work at 2160p and get eight, so that
// a 2160p recording still plays at its rate.
int frame_threads(int width, int height) {
  const unsigned wanted = std::int64_t{width} * height > 1920 * 1088 ? 8 : 4;
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(cores == 0 ? wanted : std::min(cores, wanted));
}

}  // namespace

std::unique_ptr<AvReader> AvReader::open(const AssetTrack& track, PixelLayout layout, Time start, Time duration,
                                         std::optional<PixelSize> size) {
  auto format = libav::open_input(track.path);
  if (!format) return nullptr;
  return open(std::move(format).value(), track.stream_index, layout, start, duration, size);
}

std::unique_ptr<AvReader> AvReader::open(libav::FormatContext format, int stream_index, PixelLayout layout, Time start,
                                         Time duration, std::optional<PixelSize> size) {
  if (!format) return nullptr;
  std::unique_ptr<AvReader> reader(new AvReader());
  reader->format_ = std::move(format);
  AVFormatContext* context = reader->format_.get();
  if (stream_index < 0 || static_cast<unsigned>(stream_index) >= context->nb_streams) return nullptr;
  const AVStream* stream = context->streams[stream_index];
  if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return nullptr;
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return nullptr;
  reader->codec_ = libav::CodecContext(avcodec_alloc_context3(decoder));
  AVCodecContext* codec = reader->codec_.get();
  if (codec == nullptr || avcodec_parameters_to_context(codec, stream->codecpar) < 0) return nullptr;
  codec->thread_count = frame_threads(codec->width, codec->height);
  codec->thread_type = FF_THREAD_FRAME;
  codec->pkt_timebase = stream->time_base;
  if (avcodec_open2(codec, decoder, nullptr) < 0) return nullptr;
  // Other streams' packets are not even read.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    if (static_cast<int>(i) != stream_index) context->streams[i]->discard = AVDISCARD_ALL;
  }

  reader->stream_ = stream_index;
  reader->layout_ = layout;
  reader->size_ = size;
  reader->start_ = start;
  reader->end_ = start + duration;
  reader->packet_ = libav::make_packet();
  if (start > Time{}) {
    // The key frame at or before the start; frames before the start are decoded and dropped.
    const std::int64_t ticks = av_rescale_q_rnd(start.flicks, kFlicks, stream->time_base, AV_ROUND_DOWN);
    av_seek_frame(context, stream_index, ticks, AVSEEK_FLAG_BACKWARD);
  }
  return reader;
}

AvReader::~AvReader() = default;

void AvReader::cancel() { done_ = true; }

std::optional<AvReader::Decoded> AvReader::decode_next() {
  AVCodecContext* codec = codec_.get();
  const AVStream* stream = format_->streams[stream_];
  while (true) {
    libav::Frame frame = libav::make_frame();
    const int received = avcodec_receive_frame(codec, frame.get());
    if (received >= 0) {
      const std::int64_t pts = frame->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) continue;
      const AVRational base = stream->time_base;
      Decoded decoded{std::move(frame), libav::flicks_of(pts, base.num, base.den), Time{}};
      const std::int64_t ticks = decoded.frame->pkt_duration;
      decoded.end = decoded.presentation + (ticks > 0 ? libav::flicks_of(ticks, base.num, base.den) : Time{});
      return decoded;
    }
    // The end of the stream, a decoder failure, or nothing more to come after draining.
    if (received != AVERROR(EAGAIN) || draining_) return std::nullopt;

    const int read = av_read_frame(format_.get(), packet_.get());
    if (read == AVERROR_EOF) {
      draining_ = true;
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    if (read < 0) return std::nullopt;  // a read error ends the reader
    if (packet_->stream_index == stream_) {
      // A damaged packet is skipped, as the decoder would.
      avcodec_send_packet(codec, packet_.get());
    }
    av_packet_unref(packet_.get());
  }
}

std::optional<frame_recovery::Sample> AvReader::next() {
  std::optional<Decoded> decoded = next_in_window();
  if (!decoded) return std::nullopt;
  return convert(*decoded->frame, decoded->presentation);
}

std::optional<frame_recovery::Sample> AvReader::next_decoded() {
  std::optional<Decoded> decoded = next_in_window();
  if (!decoded) return std::nullopt;
  const double seconds = decoded->presentation.seconds();
  return frame_recovery::Sample{std::make_shared<const PixelBuffer>(std::move(decoded->frame), seconds), seconds,
                                decoded->presentation};
}

std::optional<frame_recovery::Sample> AvReader::converted(const frame_recovery::Sample& decoded) {
  if (!decoded.buffer) return std::nullopt;
  return convert(decoded.buffer->frame(), decoded.presentation);
}

std::optional<AvReader::Decoded> AvReader::next_in_window() {
  while (!done_) {
    if (pending_) return std::exchange(pending_, std::nullopt);
    std::optional<Decoded> decoded = decode_next();
    if (!decoded) {
      done_ = true;
      // The last frame of the track still showing at the start.
      if (!started_ && lead_ && (lead_->end == lead_->presentation || lead_->end > start_)) {
        started_ = true;
        return std::exchange(lead_, std::nullopt);
      }
      return std::nullopt;
    }
    if (decoded->presentation >= end_) {
      done_ = true;
      if (!started_ && lead_) {
        started_ = true;
        return std::exchange(lead_, std::nullopt);
      }
      return std::nullopt;
    }
    if (started_) return decoded;
    if (decoded->presentation <= start_) {
      lead_ = std::move(decoded);  // frames before it end at or before its start
      continue;
    }
    started_ = true;
    // A frame that ended before the start (a gap in the recording) is not shown.
    if (lead_ && (lead_->end == lead_->presentation || lead_->end > start_)) {
      pending_ = std::move(decoded);
      return std::exchange(lead_, std::nullopt);
    }
    lead_.reset();
    return decoded;
  }
  return std::nullopt;
}

PixelSize AvReader::target_size(const AVFrame& source) const {
  if (size_) return *size_;
  return {static_cast<std::uint32_t>(source.width), static_cast<std::uint32_t>(source.height)};
}

bool AvReader::as_asked(const AVFrame& source) const {
  const auto [width, height] = target_size(source);
  const bool full_range = layout_ != PixelLayout::video_range_420;
  const bool source_full = source.color_range == AVCOL_RANGE_JPEG;
  return source.format == format_of(layout_) && source.width == static_cast<int>(width) &&
         source.height == static_cast<int>(height) && (layout_ == PixelLayout::bgra || source_full == full_range);
}

bool AvReader::convert_into(const AVFrame& source, AVFrame& out) {
  const bool full_range = layout_ != PixelLayout::video_range_420;
  if (scaler_.convert(source, out, full_range) != libav::Scaler::Outcome::done) return false;
  out.colorspace = source.colorspace;
  out.color_primaries = source.color_primaries;
  out.color_trc = source.color_trc;
  out.color_range = full_range ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  out.pts = source.pts;
  return true;
}

std::optional<frame_recovery::Sample> AvReader::convert(const AVFrame& source, Time presentation) {
  const double seconds = presentation.seconds();
  libav::Frame out;
  if (as_asked(source)) {
    // Already as asked: shared, not copied.
    out = libav::make_frame();
    if (!out || av_frame_ref(out.get(), &source) < 0) return std::nullopt;
  } else {
    // Converted pictures take their bytes from a pool, so a steady run of them allocates nothing.
    const auto [width, height] = target_size(source);
    if (!pool_ || pool_->width() != static_cast<int>(width) || pool_->height() != static_cast<int>(height))
      pool_ = encode::make_pool(width, height, layout_);
    if (!pool_) return std::nullopt;
    out = pool_->frame();
    if (!out || !convert_into(source, *out)) return std::nullopt;
  }
  return frame_recovery::Sample{std::make_shared<const PixelBuffer>(std::move(out), seconds), seconds, presentation};
}

std::optional<DecodedFrame> AvReader::decoded_frame(const frame_recovery::Sample& decoded) {
  if (!decoded.buffer) return std::nullopt;
  const AVFrame& source = decoded.buffer->frame();
  // The frame owns its bytes, so a picture already as asked is copied once either way.
  if (as_asked(source)) return decoded.buffer->decoded();

  // The planes are laid out as the pool's pictures are, so the frame is the one a pooled picture would copy to.
  const auto [width, height] = target_size(source);
  const std::optional<std::array<int, 4>> strides = encode::frame_strides(width, height, layout_);
  libav::Frame out = libav::make_frame();
  if (!strides || !out) return std::nullopt;
  out->format = format_of(layout_);
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  const std::size_t plane_count = layout_ == PixelLayout::bgra ? 1 : 2;
  std::vector<Plane> planes(plane_count);
  for (std::size_t i = 0; i < plane_count; ++i) {
    // The chroma plane of 4:2:0 has half the rows, rounded up.
    const std::size_t rows = i == 0 ? height : (std::size_t{height} + 1) / 2;
    Plane& plane = planes[i];
    plane.bytes_per_row = static_cast<std::size_t>((*strides)[i]);
    // Into a buffer an earlier picture of the size gave back when there is one: the converter writes every
    // row, so it is not cleared first.
    const std::size_t bytes = plane.bytes_per_row * rows;
    plane.data = spare_planes::take(bytes);
    plane.data.resize(bytes);
    out->data[i] = plane.data.data();
    out->linesize[i] = (*strides)[i];
  }
  if (!convert_into(source, *out)) return std::nullopt;
  std::optional<DecodedFrame> frame = unfilled_frame(*out, decoded.buffer->seconds());
  if (!frame) return std::nullopt;
  frame->planes = std::move(planes);
  return frame;
}

}  // namespace corvelin::av::platform

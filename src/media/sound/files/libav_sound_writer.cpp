/*
 * Encodes interleaved float samples with libav and muxes the packets into a container file.
 * create_file opens everything and writes the container header, write cuts the samples into
 * codec-sized blocks, and finish sends what is left and writes the trailer. Each block is
 * converted and stamped with a running timestamp, then encoded either on the caller's thread or by
 * one of several lanes taken in rotation. Lanes answer through futures kept in frame order, and
 * only the caller's thread touches the muxer.
 */
#include "media/sound/files/libav_sound_writer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "media/io/libav/format_context.h"

namespace corvelin::av::audio::platform {
namespace {

struct OutputCloser {
  // The I/O handle must be closed first, because avformat_free_context does not close it and frees
  // the struct that points to it. pb is still null when create_file fails before opening the path.
  void operator()(AVFormatContext* context) const {
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputCloser>;

struct ResamplerCloser {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerCloser>;

// ALAC codes every frame on its own, so frames can go to several encoders at once: each lane is an encoder
// on a thread of its own, and the packets are muxed in the order the frames came, the bytes one encoder makes.
// Encoding is most of a render's cost; this keeps it off the render's thread and spread over cores.
class EncoderLane {
 public:
  using Packets = Result<std::vector<libav::Packet>, std::string>;

  explicit EncoderLane(libav::CodecContext codec) : codec_(std::move(codec)) {}
  // The flag is set under the mutex so that the thread cannot miss it between testing its
  // condition and going to sleep. The join comes before any member is destroyed, since the thread
  // uses them all. A lane whose start threw has no thread to join.
  ~EncoderLane() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // Throws std::system_error when no thread can be made (caught by the maker).
  void start() {
    // The thread keeps this pointer, so a lane must stay at one address; the owners hold it by
    // unique_ptr.
    thread_ = std::thread([this] { run(); });
  }

  // Queues the frame and returns at once. An encoding error travels inside the future as a value,
  // so it surfaces only when mux_oldest collects that frame.
  std::future<Packets> encode(libav::Frame frame) {
    std::packaged_task<Packets()> job([this, frame = std::move(frame)]() mutable { return packets_of(frame.get()); });
    std::future<Packets> packets = job.get_future();
    {
      // The lock is released before the notify, so the woken thread does not run straight into a
      // held mutex.
      const std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return packets;
  }

 private:
  void run() {
    while (true) {
      std::packaged_task<Packets()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;  // a writer that stops early abandons what it queued
        // The job is taken out under the lock but run after its release, so encode can queue more
        // frames meanwhile. Jobs run one at a time, which keeps the lane's codec on a single
        // thread.
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  // Sends one frame and drains the encoder until it asks for more input, so the next send finds it
  // ready. No null frame is ever sent here, so a lane's encoder is never flushed.
  Packets packets_of(AVFrame* frame) {
    if (const int status = avcodec_send_frame(codec_.get(), frame); status < 0)
      return unexpected(libav::error_text(status));
    std::vector<libav::Packet> packets;
    while (true) {
      // A fresh packet each round, because the earlier ones are kept in the vector until they are
      // muxed.
      libav::Packet packet = libav::make_packet();
      if (!packet) return unexpected(std::string("out of memory"));
      const int received = avcodec_receive_packet(codec_.get(), packet.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return packets;
      if (received < 0) return unexpected(libav::error_text(received));
      packets.push_back(std::move(packet));
    }
  }

  libav::CodecContext codec_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<Packets()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// Writes one file from the caller's thread. With lanes, codec_ encodes nothing itself but still
// supplies the frame size, sample format and time base, which hold for the lanes because
// open_encoder set them all up alike.
class AvAudioFile final : public AudioFileWriting {
 public:
  // With 4 lanes, 64 frames may be in flight; the one that makes it 65 waits for the oldest to be
  // muxed.
  static constexpr std::size_t kQueuedPerLane = 16;

  AvAudioFile(OutputContext output, libav::CodecContext codec, Resampler convert, std::uint32_t channels,
              std::vector<std::unique_ptr<EncoderLane>> lanes)
      : output_(std::move(output)),
        codec_(std::move(codec)),
        convert_(std::move(convert)),
        channels_(channels),
        packet_(libav::make_packet()),
        frame_(libav::make_frame()),
        lanes_(std::move(lanes)) {}

  Result<void, std::string> write(std::span<const float> samples) override {
    // After finish this accepts samples and discards them without an error, as it does with less
    // than one whole frame.
    if (!output_ || samples.size() < channels_) return {};
    const std::size_t block = block_frames() * channels_;
    // Samples of an incomplete last frame are dropped: 7 stereo samples count as 6. This keeps
    // pending_ a multiple of the channel count.
    const std::size_t whole = samples.size() - samples.size() % channels_;
    std::size_t used = 0;
    // Whole frames are encoded straight from the caller's samples; only a remainder waits for the next write.
    if (!pending_.empty()) {
      // With a block of 8192 samples, 3000 pending and 10000 arriving, 5192 fill the block and the
      // other 4808 become the new remainder.
      used = std::min(block - pending_.size(), whole);
      pending_.insert(pending_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(used));
      // Still short of a block means that all the whole frames were taken, so nothing is left to
      // handle below.
      if (pending_.size() < block) return {};
      if (auto written = encode(pending_.data(), block_frames()); !written) return written;
      pending_.clear();
    }
    for (; whole - used >= block; used += block)
      if (auto written = encode(samples.data() + used, block_frames()); !written) return written;
    // pending_ is empty by now, and the remainder is shorter than a block, so the subtraction from
    // block above cannot wrap on the next call.
    pending_.assign(samples.begin() + static_cast<std::ptrdiff_t>(used),
                    samples.begin() + static_cast<std::ptrdiff_t>(whole));
    return {};
  }

  // The order matters: the short last block, then the frames in flight, then what the serial
  // encoder held back, and the trailer after every packet. The first failure skips the remaining
  // steps. A second call does nothing and succeeds.
  Result<void, std::string> finish() override {
    if (!output_) return {};
    Result<void, std::string> result;
    if (!pending_.empty()) result = encode(pending_.data(), pending_.size() / channels_);
    while (result && !in_flight_.empty()) result = mux_oldest();
    // Lanes only carry encoders that hold no frames back, so only the serial encoder has anything to flush.
    if (result && lanes_.empty()) result = send(nullptr);
    if (result)
      if (const int status = av_write_trailer(output_.get()); status < 0)
        result = unexpected(libav::error_text(status));
    // Closes the file whether or not the steps above worked, and marks the writer as finished for
    // both write and finish.
    output_.reset();
    return result;
  }

 private:
  std::size_t block_frames() const {
    // A frame size of 0 means the encoder takes frames of any length, as PCM does; 4096 then
    // merely sets the block size.
    return codec_->frame_size > 0 ? static_cast<std::size_t>(codec_->frame_size) : 4096;
  }

  // Takes frames, not samples: 8192 stereo samples are 4096 frames. Converts them to the codec's
  // format, stamps them, and either muxes the result now or leaves it to a lane.
  Result<void, std::string> encode(const float* samples, std::size_t frames) {
    // A frame handed to a lane is the lane's until encoded, so each gets its own.
    libav::Frame owned = lanes_.empty() ? nullptr : libav::make_frame();
    AVFrame* frame = lanes_.empty() ? frame_.get() : owned.get();
    if (!frame) return unexpected(std::string("out of memory"));
    // Length, format and channel layout must be set before av_frame_get_buffer, which sizes the
    // planes from them.
    frame->nb_samples = static_cast<int>(frames);
    frame->format = codec_->sample_fmt;
    frame->sample_rate = codec_->sample_rate;
    if (const int status = av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout); status < 0)
      return unexpected(libav::error_text(status));
    if (const int status = av_frame_get_buffer(frame, 0); status < 0) return unexpected(libav::error_text(status));
    // Interleaved input is a single plane, so the address of one pointer is enough. Input and
    // output rates are equal, so the frame count is the same on both sides.
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
    const int made =
        swr_convert(convert_.get(), frame->extended_data, static_cast<int>(frames), &in, static_cast<int>(frames));
    if (made < 0) return unexpected(libav::error_text(made));
    // The time base is one over the sample rate, so timestamps count frames: blocks of 4096 get 0,
    // 4096, 8192.
    frame->pts = written_;
    written_ += static_cast<std::int64_t>(frames);
    if (lanes_.empty()) {
      auto sent = send(frame);
      // frame_ is used again for the next block, so its buffers are released here whether or not
      // sending worked.
      av_frame_unref(frame);
      return sent;
    }
    // Futures are queued in frame order, so it does not matter which lane finishes first.
    in_flight_.push_back(lanes_[next_lane_]->encode(std::move(owned)));
    next_lane_ = (next_lane_ + 1) % lanes_.size();
    // Sixteen frames (1.4 s at 48 kHz) queued per lane keep the lanes busy and let this thread run on rather
    // than wait on a lane each frame, which on a busy machine costs a wake-up per frame; more only holds memory.
    if (in_flight_.size() > kQueuedPerLane * lanes_.size()) return mux_oldest();
    return {};
  }

  // Blocks until the oldest frame is encoded. in_flight_ must not be empty; encode calls this just
  // after a push, and finish checks first.
  Result<void, std::string> mux_oldest() {
    EncoderLane::Packets packets = in_flight_.front().get();
    in_flight_.pop_front();
    if (!packets) return unexpected(std::move(packets).error());
    for (libav::Packet& packet : packets.value())
      if (auto muxed = mux(packet.get()); !muxed) return muxed;
    return {};
  }

  // A null frame starts the flush: the encoder gives up its held packets and then reports the end,
  // after which it takes no more frames.
  Result<void, std::string> send(AVFrame* frame) {
    if (const int status = avcodec_send_frame(codec_.get(), frame); status < 0)
      return unexpected(libav::error_text(status));
    while (true) {
      const int received = avcodec_receive_packet(codec_.get(), packet_.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
      if (received < 0) return unexpected(libav::error_text(received));
      if (auto muxed = mux(packet_.get()); !muxed) return muxed;
    }
  }

  Result<void, std::string> mux(AVPacket* packet) {
    // The muxer may choose another time base for the stream when it writes the header. At 1/1000,
    // a timestamp of 4096 at 48 kHz becomes 85.
    av_packet_rescale_ts(packet, codec_->time_base, output_->streams[0]->time_base);
    packet->stream_index = 0;
    // Takes over the packet's reference and leaves it blank, which lets send use packet_ again.
    if (const int status = av_interleaved_write_frame(output_.get(), packet); status < 0)
      return unexpected(libav::error_text(status));
    return {};
  }

  OutputContext output_;  // none once finished
  libav::CodecContext codec_;
  Resampler convert_;
  std::uint32_t channels_;
  libav::Packet packet_;
  // Used only without lanes.
  libav::Frame frame_;
  std::vector<float> pending_;  // interleaved frames not yet encoded
  // Frames converted so far, which is also the next block's timestamp.
  std::int64_t written_ = 0;
  std::vector<std::unique_ptr<EncoderLane>> lanes_;  // none: frames are encoded here, in turn
  std::size_t next_lane_ = 0;
  std::deque<std::future<EncoderLane::Packets>> in_flight_;  // oldest frame first
};

// create_file uses this for the writer's own encoder and alac_lanes for each lane, with the same
// arguments. They must match, since the stream's parameters come from the writer's encoder but
// describe the lanes' packets.
Result<libav::CodecContext, std::string> open_encoder(const AVCodec* encoder, FileSampleFormat format,
                                                      std::uint32_t channels, int rate, bool global_header) {
  libav::CodecContext codec(avcodec_alloc_context3(encoder));
  if (!codec) return unexpected(std::string("out of memory"));
  codec->sample_rate = rate;
  codec->time_base = AVRational{1, rate};
  av_channel_layout_default(&codec->ch_layout, static_cast<int>(channels));
  switch (format) {
    case FileSampleFormat::Int24:
      // libav has no 24-bit sample format, so the samples travel in 32 bits and the next line
      // states how many of them count.
      codec->sample_fmt = AV_SAMPLE_FMT_S32P;
      codec->bits_per_raw_sample = 24;
      break;
    case FileSampleFormat::Int16: codec->sample_fmt = AV_SAMPLE_FMT_S16P; break;
    case FileSampleFormat::Float32: codec->sample_fmt = AV_SAMPLE_FMT_FLT; break;
  }
  // Has to be set before the encoder is opened, which is when it produces its global header.
  if (global_header) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int status = avcodec_open2(codec.get(), encoder, nullptr); status < 0)
    return unexpected(libav::error_text(status));
  return codec;
}

// ALAC's lanes: as many as half the cores, at most four. A lane that cannot be made leaves fewer; none at all
// means encoding in turn on the writer's thread.
std::vector<std::unique_ptr<EncoderLane>> alac_lanes(const AVCodec* encoder, FileSampleFormat format,
                                                     std::uint32_t channels, int rate, bool global_header) {
  // hardware_concurrency may return 0, which the clamp turns into one lane; 6 cores give 3 lanes
  // and 16 give 4.
  const unsigned count = std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u);
  std::vector<std::unique_ptr<EncoderLane>> lanes;
  for (unsigned i = 0; i < count; ++i) {
    auto codec = open_encoder(encoder, format, channels, rate, global_header);
    if (!codec) break;
    auto lane = std::make_unique<EncoderLane>(std::move(codec.value()));
    try {
      lane->start();
    } catch (const std::system_error&) {
      break;
    }
    lanes.push_back(std::move(lane));
  }
  return lanes;
}

}  // namespace

Result<std::unique_ptr<AudioFileWriting>, std::string> create_file(const std::filesystem::path& path,
                                                                   FileSampleFormat format, std::uint32_t channels,
                                                                   double rate) {
  libav::quiet_logging();
  // The rate test is negated so that NaN is refused as well. The upper bound keeps the rounded
  // rate within an int.
  if (channels == 0 || channels > 256 || !(rate >= 1 && rate <= 1e7))
    return unexpected(std::string("Invalid argument"));
  AVFormatContext* raw = nullptr;
  if (const int status = avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()); status < 0)
    return unexpected(libav::error_text(status));
  OutputContext output(raw);
  // AIFF holds big-endian samples, so its float PCM needs the matching codec.
  const bool big_endian = std::string_view(output->oformat->name) == "aiff";
  const AVCodecID id = format == FileSampleFormat::Float32
                           ? (big_endian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE)
                           : AV_CODEC_ID_ALAC;
  const AVCodec* encoder = avcodec_find_encoder(id);
  if (!encoder) return unexpected(std::string("No encoder for ") + avcodec_get_name(id));
  const int whole_rate = static_cast<int>(std::lround(rate));
  const bool global_header = output->oformat->flags & AVFMT_GLOBALHEADER;
  auto made = open_encoder(encoder, format, channels, whole_rate, global_header);
  if (!made) return unexpected(std::move(made).error());
  libav::CodecContext codec = std::move(made.value());
  AVStream* stream = avformat_new_stream(output.get(), nullptr);
  if (!stream) return unexpected(std::string("out of memory"));
  stream->time_base = codec->time_base;
  // Done after the encoder is opened, because only then are its extra data and frame size known.
  if (const int status = avcodec_parameters_from_context(stream->codecpar, codec.get()); status < 0)
    return unexpected(libav::error_text(status));

  SwrContext* convert_raw = nullptr;
  int status = swr_alloc_set_opts2(&convert_raw, &codec->ch_layout, codec->sample_fmt, whole_rate, &codec->ch_layout,
                                   AV_SAMPLE_FMT_FLT, whole_rate, 0, nullptr);
  // Wrapped before the status is checked, so the context is freed on every path out.
  Resampler convert(convert_raw);
  if (status >= 0) status = swr_init(convert.get());
  if (status < 0) return unexpected(libav::error_text(status));

  // Formats with the AVFMT_NOFILE flag do their own I/O and need no handle.
  if (!(output->oformat->flags & AVFMT_NOFILE))
    if (const int opened = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE); opened < 0)
      return unexpected(libav::error_text(opened));
  if (const int written = avformat_write_header(output.get(), nullptr); written < 0)
    return unexpected(libav::error_text(written));
  // Lanes come last, so no threads are started for a file that could not be opened.
  auto lanes = id == AV_CODEC_ID_ALAC ? alac_lanes(encoder, format, channels, whole_rate, global_header)
                                      : std::vector<std::unique_ptr<EncoderLane>>();
  return std::unique_ptr<AudioFileWriting>(std::make_unique<AvAudioFile>(
      std::move(output), std::move(codec), std::move(convert), channels, std::move(lanes)));
}

}  // namespace corvelin::av::audio::platform

/*
 * Writes interleaved float samples to an audio file through libav, as ALAC or as 32-bit float PCM.
 * create_file sets up the muxer, encoder and sample converter, opens the path and writes the
 * header before it hands over an AvAudioFile. From then on write gathers samples into
 * encoder-sized blocks, encode converts a block into a frame, and send passes it to the encoder
 * and the resulting packets to the muxer. finish has to come last, since it encodes the remainder,
 * drains the encoder and writes the trailer; destroying the object without it merely closes the
 * file.
 */
#include "media/av/audio/platform/av_audio_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "media/av/libav/format_context.h"

namespace corvelin::av::audio::platform {
namespace {

struct OutputCloser {
  void operator()(AVFormatContext* context) const {
    // The I/O handle is reached through the context, so it is closed before the context is freed.
    // It is null when setup failed before the path was opened.
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};
using OutputContext = std::unique_ptr<AVFormatContext, OutputCloser>;

struct ResamplerCloser {
  // swr_free wants the address of a pointer and nulls it; the parameter is a local copy, which
  // serves for that.
  void operator()(SwrContext* context) const { swr_free(&context); }
};
using Resampler = std::unique_ptr<SwrContext, ResamplerCloser>;

class AvAudioFile final : public AudioFileWriting {
 public:
  AvAudioFile(OutputContext output, libav::CodecContext codec, Resampler convert, std::uint32_t channels)
      : output_(std::move(output)),
        codec_(std::move(codec)),
        convert_(std::move(convert)),
        channels_(channels),
        packet_(libav::make_packet()),
        frame_(libav::make_frame()) {}

  Result<void, std::string> write(std::span<const float> samples) override {
    if (!output_ || samples.size() < channels_) return {};
    // Samples beyond the last whole frame are dropped, not kept for the next call: 5 stereo
    // samples store 4. This keeps pending_ a whole number of frames, on which finish relies when
    // it divides by the channel count.
    pending_.insert(pending_.end(), samples.begin(), samples.end() - samples.size() % channels_);
    const std::size_t block = block_frames() * channels_;
    std::size_t used = 0;
    // With stereo and blocks of 4096 frames, 20000 pending samples give two blocks of 8192 and
    // leave 3616 for later. Erasing once after the loop avoids shifting the buffer for every
    // block.
    while (pending_.size() - used >= block) {
      if (auto written = encode(pending_.data() + used, block_frames()); !written) return written;
      used += block;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    return {};
  }

  Result<void, std::string> finish() override {
    if (!output_) return {};
    Result<void, std::string> result;
    // The final block may be shorter than block_frames.
    if (!pending_.empty()) result = encode(pending_.data(), pending_.size() / channels_);
    // A null frame tells the encoder that no more input comes, so send then collects the packets
    // it still holds. These must reach the muxer before the trailer.
    if (result) result = send(nullptr);
    if (result)
      if (const int status = av_write_trailer(output_.get()); status < 0)
        result = unexpected(libav::error_text(status));
    // The file is closed even when a step above failed. Later calls to write or finish see the
    // empty pointer and return success without doing anything.
    output_.reset();
    return result;
  }

 private:
  std::size_t block_frames() const {
    // A frame size of 0 means the encoder takes blocks of any length, as PCM does.
    return codec_->frame_size > 0 ? static_cast<std::size_t>(codec_->frame_size) : 4096;
  }

  Result<void, std::string> encode(const float* samples, std::size_t frames) {
    frame_->nb_samples = static_cast<int>(frames);
    frame_->format = codec_->sample_fmt;
    frame_->sample_rate = codec_->sample_rate;
    if (const int status = av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout); status < 0)
      return unexpected(libav::error_text(status));
    // The buffer is sized from the sample count, format and layout, so these must be set first.
    if (const int status = av_frame_get_buffer(frame_.get(), 0); status < 0)
      return unexpected(libav::error_text(status));
    // Interleaved input is a single plane, so the address of one pointer is enough. Output goes
    // through extended_data because planar formats need a pointer per channel, and there may be
    // more than 8.
    const auto* in = reinterpret_cast<const std::uint8_t*>(samples);
    const int made =
        swr_convert(convert_.get(), frame_->extended_data, static_cast<int>(frames), &in, static_cast<int>(frames));
    if (made < 0) return unexpected(libav::error_text(made));
    // The codec's time base is one sample, so the running frame count is the time stamp: after two
    // blocks of 4096 the third starts at 8192.
    frame_->pts = written_;
    written_ += static_cast<std::int64_t>(frames);
    auto sent = send(frame_.get());
    // Releases this block's buffer so that frame_ can be filled again; the encoder keeps its own
    // reference if it needs the data longer.
    av_frame_unref(frame_.get());
    return sent;
  }

  Result<void, std::string> send(AVFrame* frame) {
    if (const int status = avcodec_send_frame(codec_.get(), frame); status < 0)
      return unexpected(libav::error_text(status));
    // Packets are taken until the encoder asks for more input (EAGAIN) or is fully drained (EOF).
    // Emptying it each time leaves room for the next frame.
    while (true) {
      const int received = avcodec_receive_packet(codec_.get(), packet_.get());
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
      if (received < 0) return unexpected(libav::error_text(received));
      // Writing the header may have changed the stream's time base, so it is read here and not
      // assumed to match the codec's.
      av_packet_rescale_ts(packet_.get(), codec_->time_base, output_->streams[0]->time_base);
      packet_->stream_index = 0;
      // The muxer takes over the packet's data and leaves packet_ blank, ready for the next
      // receive.
      if (const int status = av_interleaved_write_frame(output_.get(), packet_.get()); status < 0)
        return unexpected(libav::error_text(status));
    }
  }

  OutputContext output_;  // none once finished
  libav::CodecContext codec_;
  Resampler convert_;
  std::uint32_t channels_;
  libav::Packet packet_;
  libav::Frame frame_;
  std::vector<float> pending_;  // interleaved frames not yet encoded
  std::int64_t written_ = 0;
};

}  // namespace

Result<std::unique_ptr<AudioFileWriting>, std::string> create_file(const std::filesystem::path& path,
                                                                   FileSampleFormat format, std::uint32_t channels,
                                                                   double rate) {
  libav::quiet_logging();
  // Written as a negated range so that a NaN rate is refused too. The upper limit also keeps the
  // rounded rate within an int.
  if (channels == 0 || channels > 256 || !(rate >= 1 && rate <= 1e7))
    return unexpected(std::string("Invalid argument"));
  AVFormatContext* raw = nullptr;
  // The container is chosen from the path's extension.
  if (const int status = avformat_alloc_output_context2(&raw, nullptr, nullptr, path.c_str()); status < 0)
    return unexpected(libav::error_text(status));
  OutputContext output(raw);
  // AIFF stores float samples big-endian, which takes a different encoder. The integer formats
  // become ALAC whatever the container.
  const bool big_endian = std::string_view(output->oformat->name) == "aiff";
  const AVCodecID id = format == FileSampleFormat::Float32
                           ? (big_endian ? AV_CODEC_ID_PCM_F32BE : AV_CODEC_ID_PCM_F32LE)
                           : AV_CODEC_ID_ALAC;
  const AVCodec* encoder = avcodec_find_encoder(id);
  if (!encoder) return unexpected(std::string("No encoder for ") + avcodec_get_name(id));
  libav::CodecContext codec(avcodec_alloc_context3(encoder));
  if (!codec) return unexpected(std::string("out of memory"));
  const int whole_rate = static_cast<int>(std::lround(rate));
  codec->sample_rate = whole_rate;
  codec->time_base = AVRational{1, whole_rate};
  av_channel_layout_default(&codec->ch_layout, static_cast<int>(channels));
  switch (format) {
    case FileSampleFormat::Int24:
      codec->sample_fmt = AV_SAMPLE_FMT_S32P;
      // The samples travel in 32-bit words, of which 24 bits are meaningful.
      codec->bits_per_raw_sample = 24;
      break;
    case FileSampleFormat::Int16: codec->sample_fmt = AV_SAMPLE_FMT_S16P; break;
    case FileSampleFormat::Float32: codec->sample_fmt = AV_SAMPLE_FMT_FLT; break;
  }
  // This flag has to be set before the encoder is opened, because it decides whether codec headers
  // go into extradata; the stream's parameters are copied after opening so that they include it.
  if (output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (const int status = avcodec_open2(codec.get(), encoder, nullptr); status < 0)
    return unexpected(libav::error_text(status));
  AVStream* stream = avformat_new_stream(output.get(), nullptr);
  if (!stream) return unexpected(std::string("out of memory"));
  stream->time_base = codec->time_base;
  if (const int status = avcodec_parameters_from_context(stream->codecpar, codec.get()); status < 0)
    return unexpected(libav::error_text(status));

  SwrContext* convert_raw = nullptr;
  // Rate and layout are the same on both sides, so only the sample format changes and no frames
  // are held back by rate conversion.
  int status = swr_alloc_set_opts2(&convert_raw, &codec->ch_layout, codec->sample_fmt, whole_rate, &codec->ch_layout,
                                   AV_SAMPLE_FMT_FLT, whole_rate, 0, nullptr);
  Resampler convert(convert_raw);
  if (status >= 0) status = swr_init(convert.get());
  if (status < 0) return unexpected(libav::error_text(status));

  // The path is opened only after encoder and converter are ready, so a failure in their setup
  // leaves an existing file untouched. Formats flagged NOFILE do their own I/O.
  if (!(output->oformat->flags & AVFMT_NOFILE))
    if (const int opened = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE); opened < 0)
      return unexpected(libav::error_text(opened));
  if (const int written = avformat_write_header(output.get(), nullptr); written < 0)
    return unexpected(libav::error_text(written));
  return std::unique_ptr<AudioFileWriting>(
      std::make_unique<AvAudioFile>(std::move(output), std::move(codec), std::move(convert), channels));
}

}  // namespace corvelin::av::audio::platform

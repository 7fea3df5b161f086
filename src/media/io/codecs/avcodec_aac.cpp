/*
 * Feeds interleaved float audio to libavcodec and collects the raw access units it gives back. The
 * encoder is opened once, with its config, priming and bit rate read out at that point. Input then
 * gathers in a pending buffer, from which whole frames are cut, split into planes in one reused
 * frame, and sent; after each send the ready packets are drained. Finishing sends the short
 * remainder and then the end of input, after which further input is refused.
 */
#include "media/io/codecs/avcodec_aac.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <fmt/format.h>

#include "media/io/libav/format_context.h"

namespace corvelin::av::audio {

namespace {
constexpr int frame_size = 1024;
}

struct AvcodecAacEncoder::Codec {
  libav::CodecContext context;
  libav::Frame frame = libav::make_frame();
  libav::Packet packet = libav::make_packet();
};

Result<std::unique_ptr<AvcodecAacEncoder>, std::string> AvcodecAacEncoder::create(std::uint32_t rate,
                                                                                  std::uint32_t channels,
                                                                                  std::uint32_t bit_rate) {
  libav::quiet_logging();
  const auto refused = [](int status) { return fmt::format("FFmpeg has no AAC encoder for this ({})", status); };
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!encoder) return unexpected(refused(AVERROR_ENCODER_NOT_FOUND));
  // A zero channel count would be a zero divisor in encode and finish, and the cap on the rate
  // keeps its casts to int in range.
  if (channels == 0 || channels > 8 || rate == 0 || rate > 1'000'000) return unexpected(refused(AVERROR(EINVAL)));
  auto codec = std::make_unique<Codec>();
  codec->context.reset(avcodec_alloc_context3(encoder));
  if (!codec->context || !codec->frame || !codec->packet) return unexpected(refused(AVERROR(ENOMEM)));
  AVCodecContext* context = codec->context.get();
  context->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context->sample_rate = static_cast<int>(rate);
  context->time_base = AVRational{1, static_cast<int>(rate)};
  context->bit_rate = bit_rate;
  context->profile = FF_PROFILE_AAC_LOW;
  context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the AudioSpecificConfig in extradata
  av_channel_layout_default(&context->ch_layout, static_cast<int>(channels));
  if (const int status = avcodec_open2(context, encoder, nullptr); status < 0) return unexpected(refused(status));
  // The config can only be read after avcodec_open2, which fills extradata because of the global
  // header flag.
  if (context->extradata_size <= 0) return unexpected(fmt::format("FFmpeg's AAC encoder gave no config ({})", 0));
  std::vector<std::uint8_t> config(context->extradata, context->extradata + context->extradata_size);

  AVFrame* frame = codec->frame.get();
  frame->format = AV_SAMPLE_FMT_FLTP;
  // The buffer below is sized from this count, so every later send must be of at most 1,024
  // frames.
  frame->nb_samples = frame_size;
  frame->sample_rate = context->sample_rate;
  if (const int status = av_channel_layout_copy(&frame->ch_layout, &context->ch_layout); status < 0)
    return unexpected(refused(status));
  if (const int status = av_frame_get_buffer(frame, 0); status < 0) return unexpected(refused(status));

  const auto priming = static_cast<std::uint32_t>(std::max(context->initial_padding, 0));
  // Opening may change the bit rate, so the context's value is preferred and the requested one
  // stands in when it is not positive.
  const auto in_use = context->bit_rate > 0 ? static_cast<std::uint32_t>(context->bit_rate) : bit_rate;
  return std::unique_ptr<AvcodecAacEncoder>(
      new AvcodecAacEncoder(std::move(codec), std::move(config), priming, in_use, channels));
}

AvcodecAacEncoder::AvcodecAacEncoder(std::unique_ptr<Codec> codec, std::vector<std::uint8_t> config,
                                     std::uint32_t priming, std::uint32_t bit_rate, std::uint32_t channels)
    : codec_(std::move(codec)),
      config_(std::move(config)),
      priming_(priming),
      bit_rate_(bit_rate),
      channels_(channels) {}

// Defined here because destroying codec_ needs the complete Codec, which the header only declares.
AvcodecAacEncoder::~AvcodecAacEncoder() = default;

Result<void, std::string> AvcodecAacEncoder::encode(std::span<const float> samples, mux::AacPackets& packets) {
  if (ended_) return unexpected(fmt::format("FFmpeg's AAC encoder failed ({})", AVERROR_EOF));
  if (samples.empty()) return {};
  fed_ = true;
  pending_.insert(pending_.end(), samples.begin(), samples.end());
  // Only whole frames go out; the rest waits for the next call. With two channels, 3,000 pending
  // floats are 1,500 frames: one send takes 2,048 floats and 952 stay.
  const std::size_t whole = pending_.size() / channels_ / frame_size;
  for (std::size_t i = 0; i < whole; ++i)
    if (auto sent = send(frame_size, packets); !sent) return sent;
  // Compacted once per call, not once per frame.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(sent_offset_));
  sent_offset_ = 0;
  return {};
}

Result<void, std::string> AvcodecAacEncoder::finish(mux::AacPackets& packets) {
  if (!fed_ || ended_) return {};
  // Set before anything is sent, so a second finish does nothing even if this one fails.
  ended_ = true;
  const std::size_t rest = pending_.size() / channels_;
  if (rest > 0)
    if (auto sent = send(rest, packets); !sent) return sent;
  pending_.clear();
  sent_offset_ = 0;
  // Zero frames tells the encoder that the input is over, which makes it release the packets it
  // was holding back.
  return send(0, packets);
}

Result<void, std::string> AvcodecAacEncoder::send(std::size_t frames, mux::AacPackets& packets) {
  const auto failed = [](int status) { return unexpected(fmt::format("FFmpeg's AAC encoder failed ({})", status)); };
  AVCodecContext* context = codec_->context.get();
  int status;
  if (frames == 0) {
    status = avcodec_send_frame(context, nullptr);
  } else {
    AVFrame* frame = codec_->frame.get();
    // The encoder may still hold a reference to the buffer from the last send; this gives the
    // frame its own copy in that case, so the writes below don't alter queued audio.
    if (status = av_frame_make_writable(frame); status < 0) return failed(status);
    frame->nb_samples = static_cast<int>(frames);
    const float* source = pending_.data() + sent_offset_;
    for (std::uint32_t ch = 0; ch < channels_; ++ch) {
      float* plane = reinterpret_cast<float*>(frame->extended_data[ch]);
      // With two channels, plane 0 takes floats 0, 2, 4 and plane 1 takes 1, 3, 5, counted from
      // sent_offset_.
      for (std::size_t i = 0; i < frames; ++i) plane[i] = source[i * channels_ + ch];
    }
    sent_offset_ += frames * channels_;
    // The time base is one over the sample rate, so timestamps count frames: 0, 1024, 2048.
    frame->pts = next_pts_;
    next_pts_ += static_cast<std::int64_t>(frames);
    status = avcodec_send_frame(context, frame);
  }
  if (status < 0) return failed(status);
  AVPacket* packet = codec_->packet.get();
  for (;;) {
    status = avcodec_receive_packet(context, packet);
    // Both are normal ends: EAGAIN means more input is needed, EOF that the encoder is fully
    // drained.
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return {};
    if (status < 0) return failed(status);
    // The bytes are copied because the packet is released and reused on the next turn.
    packets.emplace_back(packet->data, packet->data + packet->size);
    av_packet_unref(packet);
  }
}

}  // namespace corvelin::av::audio

/*
 * Turns encoded H.264 samples back into tightly packed planes and reads the made-up camera's
 * number out of them. decode_luma sets up one decoder from the first sample's description, feeds
 * it sample by sample and collects what comes out; painted_number then works on one such picture
 * by itself.
 */
#include "record/camera/testing/decoded_pictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <cstring>

#include "media/io/libav/format_context.h"

namespace corvelin::record::camera {

std::vector<LumaPicture> decode_luma(const std::vector<const av::EncodedSample*>& samples) {
  std::vector<LumaPicture> pictures;
  if (samples.empty() || !samples[0]->portable_format()) return pictures;
  const auto& format = *samples[0]->portable_format();
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  av::libav::CodecContext context(avcodec_alloc_context3(codec));
  if (!format.atoms.empty()) {
    const auto& record = format.atoms[0].second;
    // The decoder may read past the end of the record, so zeroed padding follows it; av_mallocz
    // matches the av_freep with which libavcodec releases extradata.
    context->extradata = static_cast<std::uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(context->extradata, record.data(), record.size());
    context->extradata_size = static_cast<int>(record.size());
  }
  context->thread_count = 1;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return pictures;
  auto frame = av::libav::make_frame();
  const auto drain = [&] {
    while (avcodec_receive_frame(context.get(), frame.get()) >= 0) {
      LumaPicture picture;
      picture.width = static_cast<std::uint32_t>(frame->width);
      picture.height = static_cast<std::uint32_t>(frame->height);
      picture.luma.resize(std::size_t{picture.width} * picture.height);
      // Decoder rows can be longer than the picture is wide, so they are copied one by one to drop
      // the padding.
      for (std::uint32_t y = 0; y < picture.height; ++y)
        std::memcpy(picture.luma.data() + std::size_t{y} * picture.width, frame->data[0] + y * frame->linesize[0],
                    picture.width);
      if (frame->format == AV_PIX_FMT_YUV420P) {
        const std::uint32_t w = (picture.width + 1) / 2, h = (picture.height + 1) / 2;
        picture.cb.resize(std::size_t{w} * h);
        picture.cr.resize(std::size_t{w} * h);
        for (std::uint32_t y = 0; y < h; ++y) {
          std::memcpy(picture.cb.data() + std::size_t{y} * w, frame->data[1] + y * frame->linesize[1], w);
          std::memcpy(picture.cr.data() + std::size_t{y} * w, frame->data[2] + y * frame->linesize[2], w);
        }
      }
      pictures.push_back(std::move(picture));
      av_frame_unref(frame.get());
    }
  };
  for (const auto* sample : samples) {
    auto packet = av::libav::make_packet();
    const auto& data = sample->data();
    if (av_new_packet(packet.get(), static_cast<int>(data.size())) < 0) break;
    std::memcpy(packet->data, data.data(), data.size());
    // A refused sample ends the feeding, but the pictures decoded before it are still flushed and
    // returned.
    if (avcodec_send_packet(context.get(), packet.get()) < 0) break;
    drain();
  }
  // A null packet marks the end, which makes the decoder give out pictures it was holding back for
  // reordering.
  avcodec_send_packet(context.get(), nullptr);
  drain();
  return pictures;
}

std::uint32_t painted_number(const LumaPicture& picture) {
  const std::uint32_t cell = picture.width > 95 ? picture.width / 32 : 2;
  std::uint32_t number = 0;
  for (std::uint32_t j = 0; j < 32 && (j + 1) * cell <= picture.width; ++j) {
    // The middle of the cell, away from the edges where compression smears.
    const std::uint8_t value = picture.luma[std::size_t{cell / 2} * picture.width + j * cell + cell / 2];
    // The gradient stays below 140 and a lit cell is 220. At a width of 1280, bit 2 is read at x =
    // 100, row 20; at 48 the 24 cells leave bits 24 to 31 at 0.
    if (value > 140) number |= std::uint32_t{1} << j;
  }
  return number;
}

}  // namespace corvelin::record::camera

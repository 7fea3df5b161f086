/*
 * Lets export tests run without a real codec: the session replies inside the encode call, on the
 * caller's thread, and the factory builds a real VideoEncoder around it. The answer is captured by
 * value through both lambdas, so the factory can outlive its maker and serve several encoders.
 */
#pragma once
// A compression session for export tests that answers every picture the same way, and the encoders made with it.

#include <memory>

#include "media/export/export_pipeline.h"
#include "media/export/video_encoder.h"
#include "media/io/encode/encoder_session.h"

namespace corvelin::render::export_test {

// A dropped picture is answered without a sample, so the stream can still end. Under silence the
// picture is accepted but never answered: VideoEncoder's completed count stays behind submitted,
// and its takers wait until an abort.
enum class Answer { sample, drop, silence };

class AnsweringSession final : public av::EncoderSession {
 public:
  AnsweringSession(av::OutputCallback output, Answer answer) : output_(std::move(output)), answer_(answer) {}

  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame&, Time presentation, Time duration) override {
    return answer(presentation, duration);
  }
  void complete_frames() override {}
  void invalidate() override {}
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return "answering"; }
  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer&, Time presentation,
                                                     Time duration) override {
    return answer(presentation, duration);
  }

 private:
  Result<void, av::EncodeStatus> answer(Time presentation, Time duration) {
    if (answer_ == Answer::drop) (*output_)(av::NoPicture{});
    if (answer_ == Answer::sample) {
      av::SampleParts parts{{1}, presentation, presentation, duration, true};
      (*output_)(av::EncodedSample(std::move(parts), std::make_shared<av::PortableFormat>()));
    }
    // Success means just that the picture was taken; under silence it is all the caller hears.
    return {};
  }

  av::OutputCallback output_;
  Answer answer_;
};

inline ExportPipeline::EncoderFactory answering_encoders(Answer answer) {
  return [answer](ExportCodec codec, std::uint64_t bit_rate, std::int64_t n, std::int64_t d, double w, double h) {
    // The arguments pass through unchanged, so the settings are worked out as for a real session
    // and the session alone is replaced.
    return VideoEncoder::create(codec, bit_rate, n, d, w, h,
                                [answer](const av::EncoderSettings&, av::OutputCallback out) {
                                  return Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(
                                      std::make_unique<AnsweringSession>(std::move(out), answer));
                                });
  };
}

}  // namespace corvelin::render::export_test

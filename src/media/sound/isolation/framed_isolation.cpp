/*
 * Feeds denoisers that work on fixed frames of kFrame samples from renders of any length. Each
 * channel collects input in pending, processes every full frame and hands out results from queue,
 * which starts with kFrame zeros, so output lags input by one frame. render pulls from the source
 * once for all channels, then treats them one by one.
 */
#include "media/sound/isolation/framed_isolation.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace corvelin::av::audio::rnnoise {

FramedIsolation::FramedIsolation(std::size_t channels, IsolationSource source, const DenoiserMaker& make)
    : source_(std::move(source)) {
  channels_.resize(std::max<std::size_t>(channels, 1));
  for (Channel& channel : channels_) {
    channel.denoiser = make();
    channel.pending.reserve(2 * kFrame);
    channel.queue.assign(kFrame, 0.0f);
  }
  slices_.resize(channels_.size());
}

Result<RenderStep, MediaError> FramedIsolation::render(std::size_t frames, std::span<std::vector<float>> outputs) {
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    channels_[c].scratch.assign(frames, 0.0f);
    // Set again on every render, because assign may have moved the scratch buffer. Without a
    // source the zeros stay and silence is processed.
    slices_[c] = channels_[c].scratch;
  }
  if (source_) source_(slices_, frames);

  for (std::size_t c = 0; c < channels_.size(); ++c) {
    Channel& channel = channels_[c];
    for (const float x : channel.scratch) channel.pending.push_back(x * kScale);
    std::size_t used = 0;
    // With a kFrame of 480, a first render of 512 processes one frame and keeps 32 pending; the
    // queue goes from 960 to 448, and 448 plus 32 is 480 again.
    while (channel.pending.size() - used >= kFrame) {
      channel.denoiser->process(frame_out_, std::span<const float, kFrame>(channel.pending.data() + used, kFrame));
      for (const float y : frame_out_) channel.queue.push_back(y * (1.0f / kScale));
      used += kFrame;
    }
    channel.pending.erase(channel.pending.begin(), channel.pending.begin() + static_cast<std::ptrdiff_t>(used));

    // Pending and queued samples always add up to a whole frame, so the queue holds more than `frames` here.
    const std::size_t take = std::min(frames, channel.queue.size());
    // A channel without an output is still processed and drained, so its buffers stay in step with
    // the others.
    if (c < outputs.size()) {
      std::vector<float>& out = outputs[c];
      if (out.size() < frames) out.resize(frames, 0.0f);
      std::copy_n(channel.queue.begin(), take, out.begin());
    }
    channel.queue.erase(channel.queue.begin(), channel.queue.begin() + static_cast<std::ptrdiff_t>(take));
  }
  return RenderStep::rendered(frames);
}

Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open(std::size_t channels, IsolationSource source,
                                                             double sample_rate) {
  return open_with(channels, std::move(source), sample_rate, platform_denoiser);
}

Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open_with(std::size_t channels, IsolationSource source,
                                                                  double sample_rate, const DenoiserMaker& make) {
  // The comparison is exact, as nothing here resamples.
  if (sample_rate != kSampleRate)
    return unexpected(MediaError::not_applicable(fmt::format("RNNoise works at 48 kHz, not {} Hz", sample_rate)));
  if (channels == 0) return unexpected(MediaError::failed(fmt::format("Unsupported channel count {}", channels)));
  return std::unique_ptr<VoiceIsolationUnit>(std::make_unique<FramedIsolation>(channels, std::move(source), make));
}

}  // namespace corvelin::av::audio::rnnoise

/*
 * Opens a voice isolation unit and renders it in blocks of whatever size the caller asks for.
 * Opening checks the request, loads the model and splits it into one single-channel network per
 * stream. Each render has the source fill a scratch buffer per channel, pushes it through that
 * channel's stream, and hands out the oldest samples of a queue that starts with silence. Input
 * and output therefore move by the same frame count per call, while the queue absorbs what the
 * stream still holds back.
 */
#include "media/isolated_voice/platform_isolation.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "media/deep_filter/deep_filter_stream.h"

namespace corvelin::av::audio::platform {
namespace {

class DeepFilterIsolation final : public VoiceIsolationUnit {
 public:
  DeepFilterIsolation(std::vector<deep_filter::DeepFilterStream> streams, IsolationSource source,
                      std::size_t maximum_frames)
      : source_(std::move(source)) {
    channels_.reserve(streams.size());
    for (deep_filter::DeepFilterStream& stream : streams) {
      Channel channel{std::move(stream), {}, {}, {}};
      // Room for the leading silence and two full blocks, 1920 + 2 * 4096 = 10112 samples for 4096
      // frames, because a render appends the new samples before it erases the old ones. The assign
      // below keeps this capacity.
      channel.queue.reserve(kIsolationLatency + 2 * maximum_frames);
      channel.queue.assign(kIsolationLatency, 0.0f);
      channel.scratch.reserve(maximum_frames);
      channels_.push_back(std::move(channel));
    }
    slices_.resize(channels_.size());
  }

  std::uint32_t reported_latency() const override { return static_cast<std::uint32_t>(kIsolationLatency); }

  // The first 480-frame call hands out 480 of the 1920 silent samples, whatever the streams
  // release. All queues are checked before one is shortened, so a stalled call removes nothing
  // from them.
  Result<RenderStep, MediaError> render(std::size_t frames, std::span<std::vector<float>> outputs) override {
    for (std::size_t c = 0; c < channels_.size(); ++c) {
      // Zeroed each time, so a missing source, or one that writes only part of the block, gives
      // silence instead of the last call's samples.
      channels_[c].scratch.assign(frames, 0.0f);
      // Taken again on each call, since the assign above may move the buffer when frames grows.
      slices_[c] = channels_[c].scratch;
    }
    if (source_) source_(slices_, frames);

    for (Channel& channel : channels_) {
      channel.released.clear();
      TRY(channel.stream.push(channel.scratch, channel.released));
      channel.queue.insert(channel.queue.end(), channel.released.begin(), channel.released.end());
    }
    // The leading silence is longer than the stream ever holds back, so this does not happen; if it did, the
    // frames would come on a later call, still in order.
    for (const Channel& channel : channels_)
      if (channel.queue.size() < frames) return RenderStep::stalled();

    for (std::size_t c = 0; c < channels_.size(); ++c) {
      std::vector<float>& queue = channels_[c].queue;
      // A channel without an output still drops its frames below, which keeps its queue level with
      // the others.
      if (c < outputs.size()) {
        std::vector<float>& out = outputs[c];
        // Buffers only grow: after a 4096-frame call, a 333-frame call leaves old samples behind
        // the first 333, so the caller must read no further than frames.
        if (out.size() < frames) out.resize(frames, 0.0f);
        std::copy_n(queue.begin(), frames, out.begin());
      }
      queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(frames));
    }
    return RenderStep::rendered(frames);
  }

 private:
  struct Channel {
    deep_filter::DeepFilterStream stream;
    std::vector<float> queue;     // denoised samples not yet handed out, oldest first
    std::vector<float> scratch;   // what the source wrote this call
    std::vector<float> released;  // what the stream gave back for it
  };

  std::vector<Channel> channels_;
  std::vector<std::span<float>> slices_;
  IsolationSource source_;
};

}  // namespace

Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open_voice_isolation(std::size_t channels,
                                                                             std::size_t maximum_frames, bool alternate,
                                                                             IsolationSource source,
                                                                             double sample_rate) {
  return open_voice_isolation_with(deep_filter::DeepFilterNet::bundled, channels, maximum_frames, alternate,
                                   std::move(source), sample_rate);
}

Result<std::unique_ptr<VoiceIsolationUnit>, MediaError> open_voice_isolation_with(
    const IsolationModelLoader& load, std::size_t channels, std::size_t maximum_frames, bool /*alternate*/,
    IsolationSource source, double sample_rate) {
  if (channels == 0) return unexpected(MediaError::failed(fmt::format("Unsupported channel count {}", channels)));
  // Nothing here resamples, so 44100 is refused, and before the model is loaded.
  if (sample_rate != 48000) return unexpected(MediaError::not_applicable(kNoIsolationUnit));
  auto net = load(channels);
  // The loader's own error is replaced by the general one. A model with too few channels is
  // refused too, because the loop below takes net->channels[c] for each requested channel.
  if (!net || net->channels.size() < channels) return unexpected(MediaError::not_applicable(kNoIsolationUnit));

  // One mono stream per channel, each owning its channel's graphs.
  std::vector<deep_filter::DeepFilterStream> streams;
  streams.reserve(channels);
  for (std::size_t c = 0; c < channels; ++c) {
    auto own = std::make_unique<deep_filter::DeepFilterNet>();
    own->channels.push_back(std::move(net->channels[c]));
    streams.push_back(deep_filter::DeepFilterStream::held(std::move(own), deep_filter::DenoiseGates{}, 1));
  }
  return std::unique_ptr<VoiceIsolationUnit>(
      std::make_unique<DeepFilterIsolation>(std::move(streams), std::move(source), maximum_frames));
}

}  // namespace corvelin::av::audio::platform

/*
 * Mixes input to mono, resamples it by linear interpolation and cuts the result into fixed-size
 * chunks. Samples pass from pending_input_ through pending_output_, and both keep their remainder
 * between calls, so a chunk can span several buffers. read_position_ is the fractional index in
 * pending_input_ of the next output sample.
 */
#include "record/voice/voice_audio_processor.h"

#include <algorithm>
#include <cmath>

namespace corvelin::voice {

std::vector<VoiceAudioChunk> VoiceAudioProcessor::ingest_interleaved(std::span<const float> samples, int channels,
                                                                     double sample_rate) {
  const std::size_t width = channels < 2 ? 1 : static_cast<std::size_t>(channels);
  if (width == 1) return ingest(samples, sample_rate);
  const std::size_t frames = samples.size() / width;
  mono_.resize(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (std::size_t ch = 0; ch < width; ++ch) sum += samples[f * width + ch];
    mono_[f] = sum / static_cast<float>(width);
  }
  return ingest(mono_, sample_rate);
}

std::vector<VoiceAudioChunk> VoiceAudioProcessor::ingest(std::span<const float> samples, double sample_rate) {
  std::vector<VoiceAudioChunk> chunks;
  // An unusable rate changes nothing (NaN fails the test too). Rates far below any microphone's are refused
  // as well: upsampling from them would make millions of samples out of one buffer.
  if (samples.empty() || !(sample_rate >= kLeastInputRate) || !std::isfinite(sample_rate)) return chunks;
  // Unread input and read_position_ count in samples of the old rate, so both go; pending_output_
  // is already at 16 kHz and still counts toward the next chunk.
  if (sample_rate != input_rate_) {
    pending_input_.clear();
    read_position_ = 0;
    input_rate_ = sample_rate;
  }
  pending_input_.insert(pending_input_.end(), samples.begin(), samples.end());
  const double step = sample_rate / kVoiceChunkRate;
  // Interpolation needs the right-hand neighbour, so the newest sample waits for the next call: at
  // 16 kHz, 640 fresh samples give 639 outputs and 641 give 640.
  while (read_position_ + 1 < static_cast<double>(pending_input_.size())) {
    const auto i = static_cast<std::size_t>(read_position_);
    const float a = pending_input_[i], b = pending_input_[i + 1];
    pending_output_.push_back(a + (b - a) * static_cast<float>(read_position_ - static_cast<double>(i)));
    read_position_ += step;
  }
  // A large step can carry the position past the buffer. One sample is kept regardless and the
  // excess stays in read_position_: at 1e9 Hz a first million samples end at position 1000000,
  // 999999 are erased and 1 remains.
  const std::size_t consumed = std::min(static_cast<std::size_t>(read_position_), pending_input_.size() - 1);
  pending_input_.erase(pending_input_.begin(), pending_input_.begin() + static_cast<std::ptrdiff_t>(consumed));
  read_position_ -= static_cast<double>(consumed);

  std::size_t taken = 0;
  while (pending_output_.size() - taken >= kVoiceChunkSamples) {
    VoiceAudioChunk chunk;
    chunk.samples.assign(pending_output_.begin() + static_cast<std::ptrdiff_t>(taken),
                         pending_output_.begin() + static_cast<std::ptrdiff_t>(taken + kVoiceChunkSamples));
    // Derived from the sample count, so rounding does not build up: the third chunk starts at 1280
    // / 16000 = 0.08 s.
    chunk.start = static_cast<double>(emitted_) / kVoiceChunkRate;
    double squares = 0;
    for (const float s : chunk.samples) squares += static_cast<double>(s) * s;
    chunk.rms = static_cast<float>(std::sqrt(squares / static_cast<double>(kVoiceChunkSamples)));
    emitted_ += kVoiceChunkSamples;
    taken += kVoiceChunkSamples;
    chunks.push_back(std::move(chunk));
  }
  pending_output_.erase(pending_output_.begin(), pending_output_.begin() + static_cast<std::ptrdiff_t>(taken));
  return chunks;
}

}  // namespace corvelin::voice

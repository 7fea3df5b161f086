#pragma once
// Turns the microphone's interleaved samples into the 40 ms mono 16 kHz chunks the live speech recogniser
// takes, each with its loudness. Lives on the voice-follow worker thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::voice {

inline constexpr std::size_t kVoiceChunkSamples = 640;
inline constexpr double kVoiceChunkRate = 16000;
// Input rates below this are refused like a rate of 0.
inline constexpr double kLeastInputRate = 1000;

struct VoiceAudioChunk {
  std::vector<float> samples;  // kVoiceChunkSamples mono samples at 16 kHz
  double start = 0;            // seconds of 16 kHz output emitted before this chunk
  float rms = 0;               // NaN samples give a NaN loudness, which no threshold counts as speech
};

class VoiceAudioProcessor {
 public:
  // Averages whole frames to mono (fewer than two channels count as one; a partial last frame is dropped).
  std::vector<VoiceAudioChunk> ingest_interleaved(std::span<const float> samples, int channels, double sample_rate);
  // Resamples linearly to 16 kHz. A new sample rate restarts the resampling; the chunk clock keeps going.
  std::vector<VoiceAudioChunk> ingest(std::span<const float> samples, double sample_rate);

 private:
  std::vector<float> pending_input_;
  double read_position_ = 0;
  double input_rate_ = 0;
  std::vector<float> pending_output_;
  std::uint64_t emitted_ = 0;
  std::vector<float> mono_;
};

}  // namespace corvelin::voice

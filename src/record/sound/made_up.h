#pragma once
// Made-up microphones: sound sources that make their sound themselves, for trying the recording room and takes
// without a microphone and for exact tests. Three synthetic ones (silence, a faint hiss at -78 dBFS, bursts of
// speech-like noise at -28 dBFS with pauses at -62 dBFS) and one that plays a prepared 48 kHz WAV recording after
// a delay. Each runs a thread that hands over one 10 ms chunk of stereo at a time, chunk i at the start plus
// i × 10 ms on the take's clock, both channels alike.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.h"
#include "record/take/sources.h"
#include "record/take/take_clock.h"

namespace corvelin::record::sound {

enum class MicSound : std::uint8_t { silent, empty, speech };

// "silent", "empty", "speech".
std::string_view mic_sound_word(MicSound sound);
// "corvelin-made-up-mic-" and the sound's word.
std::string made_up_mic_id(MicSound sound);
// The reading microphone's id, which names no MicSound.
inline constexpr std::string_view kReadingMicId = "corvelin-made-up-mic-reading";
std::optional<MicSound> mic_sound_from_id(std::string_view id);

// Chunk `index` (counting from 0) of a synthetic sound: 480 stereo frames. `state` is the noise generator's,
// carried from chunk to chunk; it starts at kMicNoiseSeed.
inline constexpr std::uint64_t kMicNoiseSeed = 0x9E3779B97F4A7C15;
void fill_mic_chunk(MicSound sound, std::uint64_t index, std::uint64_t& state, std::vector<float>& chunk);

// When a reading microphone last began to play its recording (the wall clock); none before the first.
std::optional<std::chrono::system_clock::time_point> reading_started();

class MadeUpMic final : public SoundSource {
 public:
  MadeUpMic(std::shared_ptr<const TakeClock> clock, MicSound sound);
  ~MadeUpMic() override;
  MadeUpMic(const MadeUpMic&) = delete;
  MadeUpMic& operator=(const MadeUpMic&) = delete;

  bool gaps() override { return false; }
  // While a file exists at the path CORVELIN_RECORD_MADE_UP_MIC_OFF names (read here), chunks fall due and are
  // skipped, as if the microphone were switched off.
  Result<void, std::string> start(SoundSink sink) override;
  void stop() override;

 private:
  std::shared_ptr<const TakeClock> clock_;
  MicSound sound_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::mutex thread_mutex_;
  std::optional<std::thread> thread_;
};

class ReadingMic final : public SoundSource {
 public:
  ReadingMic(std::filesystem::path path, std::shared_ptr<const TakeClock> clock);
  ~ReadingMic() override;
  ReadingMic(const ReadingMic&) = delete;
  ReadingMic& operator=(const ReadingMic&) = delete;

  bool gaps() override { return false; }
  // Reads the recording (its first channel) and plays it after the seconds of silence that
  // CORVELIN_RECORD_MADE_UP_READING_DELAY gives (1 when unset or not a number), then silence until stopped.
  Result<void, std::string> start(SoundSink sink) override;
  void stop() override;

 private:
  std::filesystem::path path_;
  std::shared_ptr<const TakeClock> clock_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::mutex thread_mutex_;
  std::optional<std::thread> thread_;
};

}  // namespace corvelin::record::sound

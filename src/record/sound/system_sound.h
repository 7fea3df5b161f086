#pragma once
// The sound the machine plays, all of it or only that of chosen applications, as a take's sound source, and the
// two questions about the machine's sound devices other parts ask: which devices can record (the room's
// microphone list) and what the default output is (the hear-yourself monitor). The sound server's buffers become
// 48 kHz stereo chunks stamped on the host clock; the default output's latency reaches the sink as a delay.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "record/sound/audio_input.h"
#include "record/sound/latency.h"
#include "record/sound/pulse_sound_server.h"
#include "record/sound/sound_convert.h"
#include "record/take/sources.h"

namespace corvelin::record::sound {

class SystemSoundSource final : public SoundSource {
 public:
  // `apps`: process ids whose sound alone is recorded, none for all; `excludes_own_audio` leaves this program's
  // own sound out (the hear-yourself monitor would otherwise be recorded twice).
  SystemSoundSource(std::optional<std::vector<std::int32_t>> apps, bool excludes_own_audio,
                    std::shared_ptr<SoundServer> server = pulse_sound_server());
  ~SystemSoundSource() override;
  SystemSoundSource(const SystemSoundSource&) = delete;
  SystemSoundSource& operator=(const SystemSoundSource&) = delete;

  // Nothing is delivered while nothing plays.
  bool gaps() override { return true; }
  Result<void, std::string> start(SoundSink sink) override;
  // Stops the capture, then hands over what the converter still holds; late buffers and a late stop notice
  // are ignored from then on.
  void stop() override;

 private:
  struct Delivery;
  struct OutputSlot;
  struct Running {
    std::unique_ptr<SystemCapture> capture;
    std::shared_ptr<Delivery> delivery;
  };

  std::optional<std::vector<std::int32_t>> apps_;
  bool excludes_own_audio_;
  std::shared_ptr<SoundServer> server_;
  std::shared_ptr<OutputSlot> output_;
  std::shared_ptr<DelayWatch> watch_;
  std::mutex running_mutex_;
  std::optional<Running> running_;
};

// The devices that can record: the sound server's sources, or ALSA's devices without a server.
std::vector<InputDevice> input_devices();
// The default output, none without a sound server or a default output.
std::optional<OutputFacts> default_output_facts();

}  // namespace corvelin::record::sound

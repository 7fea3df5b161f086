#pragma once
// The sound server's sources as microphones (PulseAudio, or PipeWire's PulseAudio service): every source it
// lists, a device's input or the monitor of an output, by its description, and recorded from as itself. Each
// stream records the source's channels folded into one, as 32-bit float at the source's own rate, and hands it on
// as stereo with the voice in the middle. Ids are "pulse:{the source's name}"; the figures the latency watch reads
// are fixed for a stream's life, so a take hears the input's latency once rather than with every buffer.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/sound/audio_input.h"

namespace corvelin::record::sound {

inline constexpr std::string_view kPulseSourcePrefix = "pulse:";

// The server's sources in its order, and the default one's id when it names one.
struct PulseSources {
  std::vector<InputDevice> devices;
  std::optional<std::string> default_id;
};

class PulseMicrophones final : public Microphones {
 public:
  // One look at the server; the failure's words when none answers.
  Result<PulseSources, ServerFailure> sources();

  std::vector<InputDevice> input_devices() override;
  std::optional<std::string> default_input() override;
  bool can_record(const std::string& id) override;
  Result<InputConfig, std::string> default_config(const std::string& id) override;
  Result<std::unique_ptr<InputStream>, std::string> open(const std::string& id, const InputConfig& config,
                                                         InputCallbacks callbacks) override;
};

std::shared_ptr<PulseMicrophones> pulse_microphones();

}  // namespace corvelin::record::sound

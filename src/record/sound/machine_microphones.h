#pragma once
// The microphones this machine records through: the sound server's sources while one answers (a person's own
// microphones by their names, not the sound library's plugins that lead to the same server), else what PortAudio
// reaches over ALSA alone. An id keeps to its own side, whichever answers when it is opened.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "record/sound/audio_input.h"

namespace corvelin::record::sound {

// What the room lists: the devices, and the words of a sound server that doesn't answer (none while one does).
struct MicListing {
  std::vector<InputDevice> devices;
  std::optional<std::string> default_id;
  std::optional<std::string> no_server;
};

class MachineMicrophones final : public Microphones {
 public:
  // One look at the server; PortAudio's devices only when it doesn't answer.
  MicListing listing();

  std::vector<InputDevice> input_devices() override;
  std::optional<std::string> default_input() override;
  bool can_record(const std::string& id) override;
  Result<InputConfig, std::string> default_config(const std::string& id) override;
  Result<std::unique_ptr<InputStream>, std::string> open(const std::string& id, const InputConfig& config,
                                                         InputCallbacks callbacks) override;
};

std::shared_ptr<MachineMicrophones> machine_microphones();

}  // namespace corvelin::record::sound

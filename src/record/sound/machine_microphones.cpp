/*
 * Sends each microphone call to one of two back ends, PulseAudio or PortAudio. Listing asks the
 * sound server first and falls back to PortAudio on an error, while calls that carry an id are
 * routed by its prefix alone, without asking whether the server answers.
 */
#include "record/sound/machine_microphones.h"

#include <utility>

#include "record/sound/portaudio_microphones.h"
#include "record/sound/pulse_microphones.h"

namespace corvelin::record::sound {
namespace {

bool server_id(const std::string& id) { return id.starts_with(kPulseSourcePrefix); }

Microphones& side_of(const std::string& id) {
  if (server_id(id)) return *pulse_microphones();
  return *portaudio_microphones();
}

}  // namespace

// Devices and default come from the same answer, so the two belong together. A server that answers
// with no sources still counts as answering, and PortAudio is then not asked.
MicListing MachineMicrophones::listing() {
  MicListing listed;
  auto sources = pulse_microphones()->sources();
  if (sources) {
    listed.devices = std::move(sources->devices);
    listed.default_id = std::move(sources->default_id);
    return listed;
  }
  listed.no_server = sources.error().text;
  listed.devices = portaudio_microphones()->input_devices();
  listed.default_id = portaudio_microphones()->default_input();
  return listed;
}

// Each call takes a fresh listing; use `listing()` when both devices and default are needed.
std::vector<InputDevice> MachineMicrophones::input_devices() { return listing().devices; }

std::optional<std::string> MachineMicrophones::default_input() { return listing().default_id; }

bool MachineMicrophones::can_record(const std::string& id) { return side_of(id).can_record(id); }

Result<InputConfig, std::string> MachineMicrophones::default_config(const std::string& id) {
  return side_of(id).default_config(id);
}

Result<std::unique_ptr<InputStream>, std::string> MachineMicrophones::open(const std::string& id,
                                                                           const InputConfig& config,
                                                                           InputCallbacks callbacks) {
  return side_of(id).open(id, config, std::move(callbacks));
}

// One instance for the process, made on the first call.
std::shared_ptr<MachineMicrophones> machine_microphones() {
  static const auto microphones = std::make_shared<MachineMicrophones>();
  return microphones;
}

}  // namespace corvelin::record::sound

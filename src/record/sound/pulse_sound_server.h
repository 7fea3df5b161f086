#pragma once
// The machine's own sound through PulseAudio (or PipeWire's PulseAudio service). Everything the machine plays is
// the default output's monitor; chosen applications (or all but this program) are recorded one monitor stream
// per playing stream of theirs, followed as they come and go, and mixed on the 48 kHz grid. Every stream records
// 32-bit float stereo at 48 kHz, so the server converts whatever its devices run at.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvelin::record::sound {

class SoundServer;

std::shared_ptr<SoundServer> pulse_sound_server();

// What an output device says about where it plays.
enum class PortKind : std::uint8_t { other, speaker, headphones };
struct OutputPort {
  std::string name;
  PortKind kind = PortKind::other;
  bool active = false;
};
struct OutputDevice {
  std::string form_factor;  // the device's "device.form_factor", e.g. "internal"
  std::vector<OutputPort> ports;
};

// The machine's own speakers: the active port is a speaker (by its kind or its name), or the device is built in
// and none of its ports is headphones.
bool plays_through_speakers(const OutputDevice& device);

}  // namespace corvelin::record::sound

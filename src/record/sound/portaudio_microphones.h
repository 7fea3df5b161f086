#pragma once
// The microphones through PortAudio (over ALSA; PulseAudio and PipeWire through ALSA's plugins). PortAudio
// converts integer devices itself, so every stream records 32-bit float at the device's default rate and
// channel count.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvelin::record::sound {

class Microphones;

std::shared_ptr<Microphones> portaudio_microphones();

// Ids for devices given as (host API, device name) in the device layer's order: "{host API}:{name}", and for the
// second and later device of the same pair " #2", " #3"...
std::vector<std::string> unique_device_ids(const std::vector<std::pair<std::string, std::string>>& devices);

}  // namespace corvelin::record::sound

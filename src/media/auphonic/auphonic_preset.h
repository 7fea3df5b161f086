#pragma once
// The two ways the outside clean-up service may process a voice, the settings each sends and the body of the
// request that creates a production.

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace corvelin::auphonic {

enum class AuphonicPreset {
  // The service rebuilds the voice; the result replaces the source voice at full strength and is lined up by its
  // speech.
  StudioVoice,
  // The service cleans without rebuilding; the result stays in sync to the sample and is mixed by strength.
  Aligned,
};

// "studioVoice" or "aligned": the word records and job folder names carry.
std::string_view word(AuphonicPreset preset);
// The preset a word names, with the older spellings ("studio-voice", "studio_voice", "without-studio-voice").
std::optional<AuphonicPreset> preset_from_raw(std::string_view word);

// The processing settings sent to the service. Levelling, loudness normalisation and every cutter stay off:
// the edit does its own.
Json algorithms(AuphonicPreset preset);
// The compact JSON text that creates a production with `title`, one 24-bit WAV output and the preset's settings.
std::string production_body(AuphonicPreset preset, std::string_view title);

}  // namespace corvelin::auphonic

#pragma once
// The text naming the sound format of a WAV, AIFF or CAF file, in the form movies' sound format keys take, so
// renders cached by format tell the two kinds of file apart the same way.

#include <string>

#include "media/io/sound/pcm_container.h"

namespace corvelin::av::audio::portable {

// "lpcm 44100.0 Hz 2 ch 24 bit flags 12 frames 1"
std::string container_key(const PcmFacts& facts);

}  // namespace corvelin::av::audio::portable

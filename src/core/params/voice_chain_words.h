#pragma once
// A voice chain in words, on one line, for people, agents and the kit descriptions: "none", "empty (plays as
// recorded)", or each step of the normal form with its strength and settings ("denoise auto, loudness full
// to -16 LUFS, eq warm gentle (half) (off)").

#include <optional>
#include <string>

#include "core/params/voice_chain.h"

namespace corvelin::voice_chain {

std::string describe(const std::optional<VoiceChain>& chain);

}  // namespace corvelin::voice_chain

#pragma once
// The controls of the sound panel and its voice card, as the inspector's `Sound` field carries them, with
// the element ids the scripted driver clicks them by.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/params/voice_chain.h"

namespace corvelin::app::inspector::voice {

struct VoiceControl {
  // Plain controls have no data; On, Amount and Target name the step they change.
#define CORVELIN_VOICE_PLAIN(Name)                              \
  struct Name {                                                 \
    friend bool operator==(const Name&, const Name&) = default; \
  };
  CORVELIN_VOICE_PLAIN(Auphonic)
  CORVELIN_VOICE_PLAIN(AuphonicPreset)
  CORVELIN_VOICE_PLAIN(AuphonicAllow)
  CORVELIN_VOICE_PLAIN(AuphonicNotNow)
  CORVELIN_VOICE_PLAIN(AuphonicPrivacy)
  CORVELIN_VOICE_PLAIN(AuphonicRetry)
  CORVELIN_VOICE_PLAIN(AuphonicCancel)
  CORVELIN_VOICE_PLAIN(DeReverb)
  CORVELIN_VOICE_PLAIN(Denoise)
  CORVELIN_VOICE_PLAIN(Eq)
  CORVELIN_VOICE_PLAIN(JustThisClip)
  CORVELIN_VOICE_PLAIN(FollowTrack)
  CORVELIN_VOICE_PLAIN(Before)
  CORVELIN_VOICE_PLAIN(SaveToKit)
#undef CORVELIN_VOICE_PLAIN
  struct On {
    VoiceStepKind kind = VoiceStepKind::denoise;
    friend bool operator==(const On&, const On&) = default;
  };
  struct Amount {
    VoiceStepKind kind = VoiceStepKind::denoise;
    friend bool operator==(const Amount&, const Amount&) = default;
  };
  struct Target {
    VoiceStepKind kind = VoiceStepKind::denoise;
    friend bool operator==(const Target&, const Target&) = default;
  };
  std::variant<Auphonic, AuphonicPreset, AuphonicAllow, AuphonicNotNow, AuphonicPrivacy, AuphonicRetry, AuphonicCancel,
               DeReverb, Denoise, On, Amount, Target, Eq, JustThisClip, FollowTrack, Before, SaveToKit>
      value;

  // The variant's name ("AuphonicAllow", "On"), and the element id: "voice-auphonic", "voice-denoise",
  // "voice-{step}-amount" with the step kind's name, ...
  std::string_view name() const;
  std::string mark() const;

  friend bool operator==(const VoiceControl&, const VoiceControl&) = default;
};

}  // namespace corvelin::app::inspector::voice

namespace corvelin::app::inspector::sound {

struct SoundControl {
  struct NormaliseSpeech {
    friend bool operator==(const NormaliseSpeech&, const NormaliseSpeech&) = default;
  };
  // The level of one of the panel's targeted tracks, by its place among them.
  struct Level {
    std::uint8_t track = 0;
    friend bool operator==(const Level&, const Level&) = default;
  };
  struct Voice {
    voice::VoiceControl control;
    friend bool operator==(const Voice&, const Voice&) = default;
  };
  std::variant<NormaliseSpeech, Level, Voice> value;

  // The control's element id: "sound-normalise", "sound-level-{}" with the index, a voice control's own.
  std::string mark() const {
    if (std::holds_alternative<NormaliseSpeech>(value)) return "sound-normalise";
    if (const Level* level = std::get_if<Level>(&value)) return "sound-level-" + std::to_string(level->track);
    return std::get<Voice>(value).control.mark();
  }

  friend bool operator==(const SoundControl&, const SoundControl&) = default;
};

}  // namespace corvelin::app::inspector::sound

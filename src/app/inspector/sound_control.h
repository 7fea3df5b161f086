#pragma once
// The controls of the sound panel and its voice card, as the inspector's `Sound` field carries them. The
// voice controls listed are the ones whose change the inspector answers itself; until the voice card
// lands they have no element id of their own (`mark` is empty).

#include <cstdint>
#include <string>
#include <variant>

namespace corvelin::app::inspector::voice {

struct VoiceControl {
  struct AuphonicAllow {
    friend bool operator==(const AuphonicAllow&, const AuphonicAllow&) = default;
  };
  struct AuphonicNotNow {
    friend bool operator==(const AuphonicNotNow&, const AuphonicNotNow&) = default;
  };
  struct AuphonicPrivacy {
    friend bool operator==(const AuphonicPrivacy&, const AuphonicPrivacy&) = default;
  };
  struct AuphonicRetry {
    friend bool operator==(const AuphonicRetry&, const AuphonicRetry&) = default;
  };
  struct AuphonicCancel {
    friend bool operator==(const AuphonicCancel&, const AuphonicCancel&) = default;
  };
  struct SaveToKit {
    friend bool operator==(const SaveToKit&, const SaveToKit&) = default;
  };
  std::variant<AuphonicAllow, AuphonicNotNow, AuphonicPrivacy, AuphonicRetry, AuphonicCancel, SaveToKit> value;

  // The control's element id ("voice-auphonic-allow", ...): the voice card's.
  std::string mark() const { return {}; }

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

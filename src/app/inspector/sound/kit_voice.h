#pragma once
// The voice chain of the brand kit pinned beside the project, which the voice card offers, and whether the
// project's voice tracks follow it.

#include <optional>
#include <string>

#include "core/params/voice_chain.h"

namespace corvelin::app::inspector::sound {

struct KitVoice {
  std::string title;  // "{name} v{version}"
  std::string name;
  // As the kit says it: absent when it says nothing about the voice, an empty inner value when it has none.
  std::optional<std::optional<VoiceChain>> chain;
  bool follows_kit = false;  // every voice track's chain is the kit's

  friend bool operator==(const KitVoice&, const KitVoice&) = default;
};

}  // namespace corvelin::app::inspector::sound

#pragma once
// The sound panel's "Voice" card: the chain the speech in scope plays through, step by step, with what each
// step is doing to the voice files right now. It reads the last sound check and changes nothing; its rows
// carry the voice controls whose edits voice_make turns into plans. It sits beside the sound check it reads,
// not with the scope it is built on, so the folders include one way.

#include <optional>

#include "app/inspector/panel.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::sound {
struct AuphonicAsk;
struct KitVoice;
struct SoundCheck;
}  // namespace corvelin::app::inspector::sound

namespace corvelin::app::inspector::voice {

struct Scope;

// The card for the scope. `any_chain`: the project holds a voice chain somewhere. The kit voice is given on
// the Sound tab only; the question is the upload the person has not answered yet.
Card card(const Project& project, const Scope& scope, const std::optional<sound::SoundCheck>& check, bool any_chain,
          const std::optional<sound::KitVoice>& kit, const std::optional<sound::AuphonicAsk>& ask);

}  // namespace corvelin::app::inspector::voice

#pragma once
// The Audio tab: the level, mute and fades of the sound clips that go with the selection and, when they all
// sit on one track, that track's level and mute.

#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::read {

// "Sound" (scoped "this clip" or "these clips"), then the one track's card (scoped "whole track") when the
// project still has it. Without sound clips, a "Sound" card that says so.
std::vector<Card> sound_cards(const Project& project, const std::vector<Found>& sound);

}  // namespace corvelin::app::inspector::read

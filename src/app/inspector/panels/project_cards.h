#pragma once
// The cards of the project panel that set the whole project's look and sound: the scene preset it matches,
// the canvas, the backdrop, the default layout and the loudness. Read from the project only.

#include "app/inspector/panel.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::read {

// The built-in scene presets as chips, the one whose look is the project's chosen.
Card scene_card(const Project& project);
// Aspect, reframing, padding and the canvas size.
Card canvas_card(const Project& project);
// The backdrop's kind and, by kind, its colour, gradient or picture.
Card backdrop_card(const Project& project);
// The layout every region starts with, and the action that clears it.
Card default_layout_card(const Project& project);
// How the mix is levelled, its targets and the peak ceiling.
Card loudness_card(const Project& project);

}  // namespace corvelin::app::inspector::read

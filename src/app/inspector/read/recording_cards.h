#pragma once
// The first cards of a camera or screen recording's Video tab. How a recording sits in every scene is the
// project look's, not the clip's, so these cards read the look: the same cards for every clip of the
// recording.

#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::read {

// "Framing" of the camera (scope "whole recording"), "Bubble" (scope "project-wide": shape, size, mirror
// and whether it shows), then the clips' crop.
std::vector<Card> camera_cards(const Project& project, const std::vector<Found>& found);

// "Framing" of the screen (scope "whole recording": fit or fill, the framing rows and the screen's scale),
// then Pointer, Motion and the clips' crop.
std::vector<Card> screen_cards(const Project& project, const std::vector<Found>& found);

}  // namespace corvelin::app::inspector::read

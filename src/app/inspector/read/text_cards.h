#pragma once
// The Text and Animation tabs of titles. Each row shows a title's own value when its style sets one, else
// its title preset's, else a fixed fallback, and only when every selected title gives the same one. The
// texts, fonts and colours are read from copies of the clips with their kit tokens resolved, so a value that
// follows the kit shows the kit's; whether it follows is read from the clips as stored.

#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "app/inspector/read/video_cards.h"

namespace corvelin {
struct Clip;
struct Project;
struct Tokens;
}  // namespace corvelin

namespace corvelin::app::inspector::read {

// Where a title sits on one axis: its picture properties' position when it has them, else its title
// preset's, else 0.5.
double text_position(const Clip& clip, Axis axis);

// "Text" (the words, the preset chips, font, size, colour and background box with their kit lines) and
// "Placement" (scale and position, no opacity).
std::vector<Card> text_cards(const Project& project, const std::vector<Found>& found, const Tokens& tokens);

// "In", "Out" and "Timing": the titles' shared in and out animations and their duration.
std::vector<Card> animation_cards(const std::vector<Found>& found);

}  // namespace corvelin::app::inspector::read

#pragma once
// Where a clip sits among the frame's layers and in the layout: the cards of selected layout regions, and
// for picture clips the depth around the person, the blend mode and the "In the Layout" card that puts
// videos and graphics in the layout's Visual pane.

#include <optional>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "app/inspector/read/mattes.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::read {

// "Arrangement" (the layout tiles), "Transition In" (its style, and its duration unless every region cuts),
// and an untitled card that removes the regions.
std::vector<Card> layout_cards(const Project& project, const std::vector<Found>& found);

// "Depth", unless a clip is sound. One graphic whose composition has layers lists each layer's depth as a
// fact; anything else chooses a depth, with a note on drawing behind the person (from the mattes when given).
std::optional<Card> depth_card(const Project& project, const std::vector<Found>& found,
                               const std::optional<Mattes>& mattes);

// "Blend", unless a clip sits on an audio track: the blend mode, and Loop to Fill when every clip plays media.
std::optional<Card> blend_card(const std::vector<Found>& found);

// "In the Layout", scoped "Visual pane", when every clip plays media or is a graphic: the layouts that show
// the Visual pane, the track the pane takes its visuals from, and the pane's framing.
std::optional<Card> in_layout_card(const Project& project, const std::vector<Found>& found);

}  // namespace corvelin::app::inspector::read

#pragma once
// Moving the picture: the cards of selected zoom regions, and for one camera take its camera move and how
// far its person matte has come. Without mattes (the sound panel reads none) every take counts as matted
// and there is no matte card.

#include <optional>
#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"
#include "app/inspector/read/mattes.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::read {

// "Zoom" (level, fixed or following, focus), "Ease" (the ramps), "Pane", and an untitled card with Remove.
std::vector<Card> zoom_cards(const std::vector<Found>& found);

// "Camera move", for exactly one clip that plays media. A dolly zoom needs the take's matte.
std::optional<Card> camera_move_card(const std::vector<Found>& found, const std::optional<Mattes>& mattes);

// "Matte": the state of the first media clip's take, when it is a camera recording and mattes were given.
std::optional<Card> matte_card(const Project& project, const std::vector<Found>& found,
                               const std::optional<Mattes>& mattes);

}  // namespace corvelin::app::inspector::read

#pragma once
// The Info tab: read-only facts about the selected clips and, for one clip that plays a file, about the
// file, with a button that shows it in the file manager.

#include <vector>

#include "app/inspector/panel.h"
#include "app/inspector/read/gather.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::read {

// One clip: "Clip" (track, times, speed, whether it plays), then "Media" when it plays a media item the
// project has. Several: "Clips" (how many, and their speed or "mixed").
std::vector<Card> info_cards(const Project& project, const std::vector<Found>& found);

}  // namespace corvelin::app::inspector::read

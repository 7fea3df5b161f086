#pragma once
// The colour panel's background work on each frame of the inspector column in Colour mode: the looks are
// listed again whenever the project's snapshot changed (the first listing empties this opening's tile
// folder and draws the wheel picture into it), and the tile pictures render one at a time in panel order,
// a failed one never again while the project stays open. Results apply only to the opening that asked.

#include <filesystem>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::editor::colour_view {

// "$XDG_CACHE_HOME/corvelin/colour-tiles/{package}-{process}-{opening}" (home/.cache without the variable).
std::filesystem::path tiles_folder_of(const OpenProject& open);

}  // namespace corvelin::app::editor::colour_view

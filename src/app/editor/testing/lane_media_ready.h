#pragma once
// For tests: whether what the timeline's lanes show of the open project's media has all arrived, with the strips
// of every movie of the project (the Media panel's take and file rows show a frame of them). The strips and
// waveforms come from the engine's analysis and the image cache's decoding, on threads of their own that a
// test's stepped clock does not hurry, and each arrival draws a frame.

#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "ui/image/image_cache.h"

namespace corvelin::app::editor::testing {

inline bool lane_media_ready(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (!open || open->media_loading || !open->timeline.lanes || !open->snapshot) return false;
  if (!open->lane_media->missing(*open->timeline.lanes, *open->snapshot).empty()) return false;
  for (const std::string& path : *e.timeline_panel_state.thumbnails) {
    const std::optional<ui::ImageEntry> entry = ui::ImageCache::shared().find(path);
    if (!entry || entry->state == ui::ImageState::loading) return false;
  }
  return true;
}

}  // namespace corvelin::app::editor::testing

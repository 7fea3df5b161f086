#pragma once
// The frame rate a project would take from its camera footage: the longest camera video's rate, divided
// down to 30 fps or below (60 gives 30, 59.94 gives 29.97, 24 stays 24).

#include <optional>
#include <span>

#include "core/model/media_item.h"
#include "core/time/frame_rate.h"

namespace corvelin::project_session {

// None without a camera video of a fixed, positive rate, or when the divided rate is 23.9 fps or less.
// On equal durations the later item wins; a missing duration counts as 0.
std::optional<FrameRate> camera_frame_rate(std::span<const MediaItem> items);

}  // namespace corvelin::project_session

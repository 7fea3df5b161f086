#pragma once
// Which video track a new visual goes on: an open "Visuals" or "Graphics" track (exact names, not locked, free
// over the span), or one added in the same batch; in a layout's Visual pane, the track that feeds the pane. And
// the layout presets that show the Visual pane, and that pane's size on the project's canvas.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/errors/service_error.h"
#include "core/result.h"
#include "core/time/time.h"

namespace corvelin {

struct EditCommand;
struct LayoutPresetEntry;
struct Project;

namespace visuals {

// The requested track (by ID, a video track), else the first open visual track, else a new "Visuals" track whose
// addTrack is appended to `commands`.
Result<std::string, ServiceError> visual_track(const Project& project, const std::optional<std::string>& track_id,
                                               Time start, Time duration, std::vector<EditCommand>& commands);
// The track of the project look's visual track name: the first such track that is open, a new one when there is
// none, else a refusal that judges by the first.
Result<std::string, ServiceError> layout_visual_track(const Project& project, Time start, Time duration,
                                                      std::vector<EditCommand>& commands);
// The preset of that ID (white space around it and case ignored) when it shows the Visual pane.
Result<const LayoutPresetEntry*, ServiceError> visual_layout_preset(const std::string& text);
// The Visual pane's size in whole pixels on the project's canvas; the canvas size when the pane is degenerate.
std::pair<std::int64_t, std::int64_t> layout_pane_size(const Project& project, const LayoutPresetEntry& preset);

}  // namespace visuals
}  // namespace corvelin

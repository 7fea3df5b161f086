/*
 * Adds up the widths the Editing room needs and turns the answer into at most one fold change per
 * call. check_room only computes; apply_room_check stores the result in the library's state,
 * starts the slide and logs it. Two flags carry over between frames: folded_by_check marks a fold
 * made here, and kept_open holds off folding.
 */
#include "app/editor/rooms/room_check.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include <fmt/format.h>

#include "app/editor/rooms/side_widths.h"
#include "app/shell/model/motion.h"
#include "ui/core/host_clock.h"

namespace corvelin::app::editor {

RoomCheck check_room(const RoomCheckInputs& inputs, std::optional<double> stored_library_width) {
  RoomCheck check;
  // A window width that is not finite counts as 0, so the panel does not fit.
  const float window = std::isfinite(inputs.window_width) ? inputs.window_width : 0;
  check.inspector = inputs.inspector && std::isfinite(*inputs.inspector) ? *inputs.inspector : kInspectorStart;
  const float library = library_width(stored_library_width);
  if (inputs.agent_shown) {
    // The room term counts only once the user has a stored library width.
    const bool stored = stored_library_width && !std::isnan(*stored_library_width);
    const float chosen = agent_clamp(inputs.agent_chosen);
    if (stored) {
      // In a 1400 window with a library of 276 and an inspector of 300 the room is 448, so a
      // chosen 340 counts in full; at 1200 it counts as 300.
      const float room = agent_room(window, static_cast<float>(*stored_library_width), check.inspector);
      check.agent_term = std::min(chosen, room);
    } else {
      check.agent_term = chosen;
    }
  }
  check.needed = check.inspector + library + kRailWidth + kViewerMinimum + check.agent_term;
  check.fits = check.needed <= window + 0.5f;
  return check;
}

RoomFold apply_room_check(library_view::LibraryUi& library, const RoomCheckInputs& inputs) {
  const RoomCheck check = check_room(inputs, library.width);
  library.fits = check.fits;
  library.seen_window_width = inputs.window_width;
  RoomFold fold = RoomFold::none;
  if (check.fits) {
    // Fitting once ends the hold, so the next frame that is too narrow may fold the panel.
    library.kept_open = false;
    if (library.folded && library.folded_by_check) {
      library.folded_by_check = false;
      fold = RoomFold::comes_back;
    } else if (!library.folded) {
      // An open panel has no fold to undo; a mark left standing would let a later fold by the user
      // be reversed here.
      library.folded_by_check = false;
    }
  } else if (!library.folded && !library.kept_open) {
    library.folded_by_check = true;
    fold = RoomFold::folds;
  }
  if (fold != RoomFold::none) {
    const auto now = ui::host_now();
    const bool reduced = motion::reduce_motion();
    // The current width is worked out before room_fold runs, so it still reflects the state before
    // this change.
    library.room_fold(fold == RoomFold::folds, library_width_now(library, now, reduced), now, reduced);
  }
  // Only a change is logged, so a window that stays narrow does not print every frame.
  if (fold != RoomFold::none) std::fprintf(stderr, "%s\n", room_fold_line(fold, inputs.window_width, check).c_str());
  return fold;
}

std::string room_fold_line(RoomFold fold, float window_width, const RoomCheck& check) {
  return fmt::format("corvelin-app: the library {} on its own (window {:.0f}, inspector {:.0f}, panel {:.0f})",
                     fold == RoomFold::folds ? "folds" : "comes back", window_width, check.inspector, check.agent_term);
}

}  // namespace corvelin::app::editor

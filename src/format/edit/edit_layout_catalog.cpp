/*
 * Serves the descriptions of the stock layout presets from a table indexed by preset id. The table
 * is filled when a description is first asked for, and each lookup copies out one row.
 */
#include "format/edit/edit_layout_catalog.h"

#include <array>
#include <cstddef>

namespace corvelin::format {

namespace {

using ID = EditLayoutPresetID;
constexpr auto kScreen = EditLayoutSource::screen;
constexpr auto kCamera = EditLayoutSource::camera;

// One row per preset id, in the order of the ids, so an id's row is at its own position.
std::array<EditLayoutPreset, 20> build_table() {
  // The three source lists are shared by the rows below, each of which takes its own copy.
  const std::vector<EditLayoutSource> both = {kScreen, kCamera};
  const std::vector<EditLayoutSource> camera = {kCamera};
  const std::vector<EditLayoutSource> screen = {kScreen};
  // A new preset needs its row at the position of its enumerator and a larger array size here and
  // in `descriptor`. With too few rows, the array would end in blank entries without a compile
  // error.
  return {{
      {"Split right", both, 0, ID::splitR},
      {"Split left", both, 0, ID::splitL},
      {"Equal split", both, 0, ID::equalR},
      {"Stacked", both, 0, ID::stack},
      {"Presenter right", both, 1, ID::presentR},
      {"Presenter left", both, 1, ID::presentL},
      {"Presenter full", both, 1, ID::presentFull},
      {"Bottom right", both, 2, ID::bubbleBR},
      {"Bottom left", both, 2, ID::bubbleBL},
      {"Top right", both, 2, ID::bubbleTR},
      {"Top left", both, 2, ID::bubbleTL},
      {"Bottom center", both, 2, ID::bubbleBC},
      {"Portrait inset", both, 2, ID::bubblePill},
      {"Rounded inset", both, 2, ID::bubbleSquare},
      {"Full camera", camera, 3, ID::cameraFull},
      {"Camera card", camera, 3, ID::cameraCard},
      {"Camera circle", camera, 3, ID::cameraCircle},
      {"Full screen", screen, 4, ID::screenFull},
      {"Screen card", screen, 4, ID::screenCard},
      {"Wide margin", screen, 4, ID::screenWide},
  }};
}

}  // namespace

// The id's number is used as the index without a range check, so it must be a declared enumerator:
// `cameraFull` is 14 and finds "Full camera".
EditLayoutPreset EditLayoutCatalog::descriptor(EditLayoutPresetID id) {
  static const std::array<EditLayoutPreset, 20> table = build_table();
  return table[static_cast<std::size_t>(id)];
}

}  // namespace corvelin::format

#pragma once
// The earlier editor's 20 stock layout presets: a title, the sources each one shows and the group it is
// listed under. The catalogue holds no geometry; what a preset looks like travels with the layout region
// as its custom arrangement.

#include <string>
#include <vector>

#include "format/edit/edit_layout.h"

namespace corvelin::format {

struct EditLayoutPreset {
  std::string title;
  std::vector<EditLayoutSource> sources;
  // 0 splits, 1 presenter layouts, 2 camera insets over the screen, 3 camera only, 4 screen only.
  int group = 0;
  EditLayoutPresetID id = EditLayoutPresetID::splitR;

  friend bool operator==(const EditLayoutPreset&, const EditLayoutPreset&) = default;
};

struct EditLayoutCatalog {
  // The preset of that id; a copy of the table row, built once on first use.
  static EditLayoutPreset descriptor(EditLayoutPresetID id);
};

}  // namespace corvelin::format

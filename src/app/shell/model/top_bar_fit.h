#pragma once
// How much of the top bar gives way at a window's width. The right zone never shrinks below its controls
// and the project chip's title shrinks first, so nothing is drawn over anything else; below the width the
// whole bar needs, words give way, in this order, so that every control keeps its place on screen: the
// current mode's key, the project chip's kit line, the Recording room's kit and destination words, the
// room switcher's words, the current mode's name and the Export button's word (their icons stay).

namespace corvelin::app::top_bar {

struct Fit {
  bool mode_key = true;
  bool kit_line = true;
  bool chip_words = true;
  bool room_words = true;
  bool mode_name = true;
  bool export_word = true;

  friend bool operator==(const Fit&, const Fit&) = default;
};

// The window widths below which each gives way.
inline constexpr float kModeKeyBelow = 1000;
inline constexpr float kKitLineBelow = 960;
inline constexpr float kChipWordsBelow = 940;
inline constexpr float kRoomWordsBelow = 920;
inline constexpr float kModeNameBelow = 860;
inline constexpr float kExportWordBelow = 800;

// A width that is not a number keeps everything.
Fit fit(float window_width);

}  // namespace corvelin::app::top_bar

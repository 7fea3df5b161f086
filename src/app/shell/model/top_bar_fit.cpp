/*
 * Compares the window's width with each limit separately; a width equal to a limit keeps that
 * part.
 */
#include "app/shell/model/top_bar_fit.h"

namespace corvelin::app::top_bar {

Fit fit(float window_width) {
  // NaN compares false everywhere: everything stays.
  Fit out;
  // At 930 the first three are false and the rest stay true.
  out.mode_key = !(window_width < kModeKeyBelow);
  out.kit_line = !(window_width < kKitLineBelow);
  out.chip_words = !(window_width < kChipWordsBelow);
  out.room_words = !(window_width < kRoomWordsBelow);
  out.mode_name = !(window_width < kModeNameBelow);
  out.export_word = !(window_width < kExportWordBelow);
  return out;
}

}  // namespace corvelin::app::top_bar

#pragma once
// The pointer's shapes a window shows over its elements.

#include <cstdint>

namespace corvelin::ui {

enum class CursorStyle : std::uint8_t {
  arrow,
  pointing_hand,
  ibeam,
  crosshair,
  open_hand,
  closed_hand,
  resize_left_right,
  resize_up_down,
};

}  // namespace corvelin::ui

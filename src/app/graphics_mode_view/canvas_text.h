#pragma once
// The status line's sentence when a graphic can't be typed into on the picture.

#include <string>
#include <string_view>

namespace corvelin::app::graphics_mode_view {

// "Can't type on this graphic here ({why}). Its card in the inspector takes the words."
std::string cant_type_here(std::string_view why);

}  // namespace corvelin::app::graphics_mode_view

#pragma once
// The colour-wheel picture the wheels row draws its pucks on: each hue where the wheel's geometry puts it,
// grey towards the centre, the rim smoothed into the background.

#include <cstdint>
#include <vector>

namespace corvelin::app::inspector::colour {

// RGBA pixels, rows top first, of an n × n wheel on `background` (red + 256 × green + 65536 × blue).
std::vector<std::uint8_t> wheel_face(std::uint32_t n, std::uint32_t background);

}  // namespace corvelin::app::inspector::colour

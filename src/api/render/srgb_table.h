#pragma once
// Rendered frames are encoded for video (BT.709); the contact sheet is an sRGB picture. Each 8-bit code value
// maps through the light a display shows for it (a plain power law of exponent 1.9609375) to the sRGB value of
// that light.

#include <array>

namespace corvelin::video_709_to_srgb {

// 256 entries, made once on first use and read-only afterwards; safe from any thread.
const std::array<float, 256>& table();

}  // namespace corvelin::video_709_to_srgb

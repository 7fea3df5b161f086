#pragma once
// A bitmap as the bytes of a PNG file (straight RGBA, as PNG keeps it), for programs that hand their pictures
// to others.

#include <optional>
#include <string>

#include "ui/paint/bitmap.h"

namespace corvelin::ui {

// None for an empty bitmap or when the encoder fails.
std::optional<std::string> png_bytes(const Bitmap& bitmap);

}  // namespace corvelin::ui

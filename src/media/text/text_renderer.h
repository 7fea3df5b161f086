#pragma once
// The text renderer's faces: the one place where a family name becomes a face, with its fall-back chain to
// the system's faces, the built-in faces and the registered font files.

#include <optional>
#include <string_view>

#include "media/text/font.h"

namespace corvelin::text {

// The face for a family name at a size and weight: the system's monospaced face for the monospaced system
// names (else the built-in mono face), then the installed face of that name (not for system names), then the
// system face, the built-in sans face, and face 0 of the first registered font file that reads. Nothing only
// on a machine with none of those.
std::optional<Font> make_font(std::string_view name, double size, double weight);

// The empty name and, in any letter case, "system", "system-ui", "-apple-system", "sf pro", "sf pro text",
// "sf pro display" and "san francisco".
bool is_system_name(std::string_view name);

}  // namespace corvelin::text

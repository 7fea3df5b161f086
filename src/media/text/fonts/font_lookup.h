#pragma once
// Installed faces found through fontconfig and drawn by our own engine from their files' bytes: fontconfig
// resolves a name and weight to a file and face, and `convert` loads that face through `font_file`.
// Every call may come from any thread; fontconfig itself is used under one lock.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/text/fonts/font.h"

namespace corvelin::text::platform {

// What fontconfig answered for a lookup: where the face lies and what fontconfig calls it.
struct FaceMatch {
  std::filesystem::path file;
  // fontconfig's index: the face in the low 16 bits, a named instance (counted from 1) in the high bits.
  std::uint32_t index = 0;
  std::string family, postscript_name, full_name;
  // Set for a match on a whole variable face (no named instance): the weight asked for.
  std::optional<double> weight;
  bool operator==(const FaceMatch&) const = default;
};

// The system's UI face (fontconfig's "sans-serif") at a size and weight.
std::optional<Font> system_font(double size, double weight);
// The system's monospaced face ("monospace"), when fontconfig's answer is monospaced or its PostScript name
// says "Mono".
std::optional<Font> system_mono_font(double size, double weight);
// The installed face whose family, PostScript or full name is `name` (letter case aside). fontconfig always
// answers with some face; a substitute for another name gives nothing.
std::optional<Font> installed_font(std::string_view name, double size, double weight);
// The installed face whose PostScript name is exactly `postscript_name`, letter case included.
std::optional<Font> named(std::string_view postscript_name, double size);

// A weight on the 100 to 900 scale as the weight trait number from -0.8 (thin) through 0 (regular) to 0.62
// (black), piecewise linear between the named weights.
double traits(double weight);

// The face a match names, from its file: a named instance's axis values, or the weight on a whole variable
// face's "wght" axis; "opsz" follows the size on a face with that axis when no value was given. The names
// are fontconfig's. Nothing when the file or the face does not read.
std::optional<Font> convert(const FaceMatch& match, double size);

// Every installed (or registered) face whose family is `family` (letter case aside), in fontconfig's order.
std::vector<FaceMatch> family_faces(std::string_view family);
// The installed face whose PostScript or full name is `name` (letter case aside); a substitute gives nothing.
std::optional<FaceMatch> face_named(std::string_view name);

// Makes the file's faces findable by name for this process. A file already registered answers true again.
bool register_file(const std::filesystem::path& path);
// Withdraws a registration; false when the file was not registered.
bool unregister(const std::filesystem::path& path);
// Every family fontconfig offers (registered files included): each face's English family name where
// fontconfig marks one, else its first. In fontconfig's order, with repeats.
std::vector<std::string> available_families();

}  // namespace corvelin::text::platform

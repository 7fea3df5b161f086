#pragma once
// The installed font files of a family and the faces inside a font file, as the engine's font operations
// report them. fontconfig finds installed faces; a file's own name tables say what its faces are called.

#include <filesystem>
#include <string>
#include <vector>

#include "api/seams/render_backend.h"

namespace corvelin::render_fonts {

// The files of every installed (or registered) face whose family is `family`, letter case aside, each once, in
// fontconfig's order. When no family has that name, the file of the face whose PostScript or full name it is.
// Empty when nothing is installed under the name.
std::vector<std::filesystem::path> installed(const std::string& family);

// Every face of the file in file order as (PostScript name, family), each empty where the face has no such name;
// empty when the file is not a font.
std::vector<seams::FontFace> faces(const std::filesystem::path& path);

}  // namespace corvelin::render_fonts

/*
 * Looks fonts up two ways: by name through the platform's installed faces, trying the family first
 * and a single face's name second, or by reading the faces out of one given file.
 */
#include "api/render/render_fonts.h"

#include <algorithm>

#include "media/text/fonts/font_files.h"
#include "media/text/fonts/font_lookup.h"

namespace corvelin::render_fonts {

std::vector<std::filesystem::path> installed(const std::string& family) {
  std::vector<std::filesystem::path> files;
  for (const auto& face : text::platform::family_faces(family)) {
    // Faces of one collection share a path; searching the list keeps first-seen order.
    if (face.file.empty() || std::find(files.begin(), files.end(), face.file) != files.end()) continue;
    files.push_back(face.file);
  }
  if (files.empty()) {
    if (const auto face = text::platform::face_named(family); face && !face->file.empty()) files.push_back(face->file);
  }
  return files;
}

std::vector<seams::FontFace> faces(const std::filesystem::path& path) {
  std::vector<seams::FontFace> out;
  for (auto& face : text::faces_in_file(path)) out.push_back({std::move(face.postscript_name), std::move(face.family)});
  return out;
}

}  // namespace corvelin::render_fonts

#pragma once
// Files brought in from the Library panel, by its Import button or dropped on it from the file manager: kit
// files go to the kit import, every other file to the engine's media intake.

#include <filesystem>
#include <vector>

#include "api/media_intake/import_media.h"

namespace corvelin::app::library_view {

// The paths split into kit files and everything else, each list in the order given.
struct ImportSplit {
  std::vector<std::filesystem::path> kits;
  std::vector<std::filesystem::path> media;
};
ImportSplit split_imports(const std::vector<std::filesystem::path>& paths);

// What the engine is asked to bring in for the media files: their text, in order, as the person's edit.
ImportMediaRequest import_request(const std::vector<std::filesystem::path>& media);

}  // namespace corvelin::app::library_view

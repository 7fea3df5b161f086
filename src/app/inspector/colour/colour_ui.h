#pragma once
// The colour panel's background work for one open project: which snapshot its looks were last listed for,
// the folder its tile pictures and wheel picture go to, the pictures rendered so far, the tiles that failed
// (never tried again while the project stays open) and the one-at-a-time flags of the listing, the tile
// render and the .cube import. Made empty when the project opens; it goes with the project.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace corvelin::app::inspector::colour {

struct ColourUi {
  std::optional<std::uint64_t> listed_for;  // the snapshot the looks were listed for; none after an import
  std::optional<std::filesystem::path> tiles_folder;
  std::optional<std::filesystem::path> wheel_picture;
  std::map<std::string, std::filesystem::path> tiles;  // tile key → picture
  std::set<std::string> failed_tiles;
  bool listing = false;
  bool rendering = false;
  bool importing = false;
};

}  // namespace corvelin::app::inspector::colour

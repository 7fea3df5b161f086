#pragma once
// Small facts about folder assets that the provider, the listing and the scan share: the two kind families
// within which a licence or a folder may change an asset's kind, and the asset's place in its folder.

#include <string>

#include "assets/asset.h"

namespace corvelin::import_folders {

inline bool is_visual(AssetKind kind) {
  switch (kind) {
    case AssetKind::sticker:
    case AssetKind::overlay:
    case AssetKind::video:
    case AssetKind::image:
    case AssetKind::icon:
    case AssetKind::logo: return true;
    default: return false;
  }
}

inline bool is_sound(AssetKind kind) { return kind == AssetKind::music || kind == AssetKind::sfx; }

inline std::string remote_or_empty(const Asset& asset, const std::string& key) {
  auto found = asset.remote.find(key);
  return found == asset.remote.end() ? std::string() : found->second;
}

// The folder part of a "/"-separated relative path ("" for a file at the root).
inline std::string folder_of(const std::string& relative_path) {
  const std::size_t slash = relative_path.rfind('/');
  return slash == std::string::npos ? std::string() : relative_path.substr(0, slash);
}

}  // namespace corvelin::import_folders

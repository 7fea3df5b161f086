#pragma once
// What a reader needs to open one track: the file and the stream, not an open file, so that the many
// sources a decoder keeps hold no descriptors.

#include <filesystem>

namespace corvelin::av::platform {

struct AssetTrack {
  std::filesystem::path path;
  int stream_index = 0;

  friend bool operator==(const AssetTrack&, const AssetTrack&) = default;
};

}  // namespace corvelin::av::platform

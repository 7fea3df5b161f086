#pragma once
// The media items that registering a package's recorded files made, as the later import steps read
// them: all of them in registration order, and the same items by merged segment index and source name.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/model/media_item.h"

namespace corvelin::format {

struct SVImporterMedia {
  std::vector<MediaItem> media;
  std::map<std::int64_t, std::map<std::string, MediaItem>> by_segment;

  friend bool operator==(const SVImporterMedia&, const SVImporterMedia&) = default;
};

}  // namespace corvelin::format

#pragma once
// For tests: camera media items and the production takes that number them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/media_item.h"
#include "core/production/production_take.h"

namespace corvelin::app::inspector::colour::test_media {

// A camera recording with video, at `path`, with the given look.
inline MediaItem camera(std::string id, std::string path, std::vector<Effect> look = {}) {
  MediaItem item = MediaItem::with_id(std::move(id), std::move(path), MediaKind::video, MediaRole::camera);
  item.hasVideo = true;
  item.look = std::move(look);
  return item;
}

inline ProductionTake production_take(std::int64_t number, std::vector<std::string> media,
                                      ProductionTakeStatus status = ProductionTakeStatus::good) {
  ProductionTake take;
  take.id = "take_" + std::to_string(number);
  take.mediaIDs = std::move(media);
  take.take = number;
  take.status = status;
  return take;
}

}  // namespace corvelin::app::inspector::colour::test_media

/*
 * Holds the editor's uncommitted values behind one mutex. Writers prepare new values first and
 * hold the lock just to put them in place, and readers copy out under the same lock, so preview
 * frames wait only briefly.
 */
#include "media/render/scene/live_overrides.h"

#include "core/model/media_item.h"

namespace corvelin {

// The replaced map ends up in the by-value parameter, so it is destroyed after the lock is
// released.
void LiveVideoOverrides::set(std::map<std::string, VideoProperties> videos) { exchange(videos); }

void LiveVideoOverrides::exchange(std::map<std::string, VideoProperties>& videos) {
  const std::lock_guard lock(mutex_);
  // Tested before the swap, since afterwards `videos` holds the old values.
  if (videos.empty()) {
    looks_.clear();
    look_scene_.reset();
  }
  videos_.swap(videos);
}

void LiveVideoOverrides::set_looks(const std::vector<std::pair<std::vector<Effect>, MediaItem>>& looks) {
  std::map<std::string, LiveLook> fresh;
  for (const auto& [live, item] : looks) fresh.insert_or_assign(item.id, LiveLook{live, item.look});
  const std::lock_guard lock(mutex_);
  looks_ = std::move(fresh);
}

void LiveVideoOverrides::set_look_scene(const Project& project, const std::optional<std::string>& format) {
  // Built before locking, as it walks the whole project.
  std::optional<LookScene> scene = LookScene::make(project, format);
  const std::lock_guard lock(mutex_);
  look_scene_ = std::move(scene);
}

std::optional<VideoProperties> LiveVideoOverrides::video(const std::string& clip_id) const {
  const std::lock_guard lock(mutex_);
  const auto found = videos_.find(clip_id);
  if (found == videos_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::vector<Effect>> LiveVideoOverrides::look(const MediaItem& item) const {
  const std::lock_guard lock(mutex_);
  const auto found = looks_.find(item.id);
  // Once a commit changes the item's look it differs from the stored base, and the stale live look
  // is ignored.
  if (found == looks_.end() || found->second.base != item.look) return std::nullopt;
  return found->second.live;
}

std::optional<LookScene> LiveVideoOverrides::look_scene() const {
  const std::lock_guard lock(mutex_);
  return look_scene_;
}

}  // namespace corvelin

#pragma once
// The blackboard for values the editor shows before committing them: live video properties of clips, live
// looks of media items and a whole live look scene. The editor writes, preview frames read; readers always
// get copies, so a later write never changes what they hold. One per editor, shared with its viewer's scenes.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/video_properties.h"
#include "core/params/effect.h"
#include "media/render/scene/look_scene.h"

namespace corvelin {

struct MediaItem;

class LiveVideoOverrides {
 public:
  // Replaces the live video properties; an empty map clears every override (looks and look scene too).
  void set(std::map<std::string, VideoProperties> videos);
  // As `set`, handing back in `videos` the live video properties held until now: a caller writing on every
  // pointer move writes the next move into the map it got back, and over the same clips keeps its nodes.
  void exchange(std::map<std::string, VideoProperties>& videos);

  // Replaces the live looks: each media item's id gets its live look and a copy of its current look, a later
  // pair for the same id winning.
  void set_looks(const std::vector<std::pair<std::vector<Effect>, MediaItem>>& looks);

  // Replaces the live look scene with one built from the (modified) project, which may be none.
  void set_look_scene(const Project& project, const std::optional<std::string>& format);

  std::optional<VideoProperties> video(const std::string& clip_id) const;

  // The item's live look while its committed look is still the one the live look was made from.
  std::optional<std::vector<Effect>> look(const MediaItem& item) const;

  std::optional<LookScene> look_scene() const;

 private:
  struct LiveLook {
    std::vector<Effect> live;
    std::vector<Effect> base;
  };

  mutable std::mutex mutex_;
  std::optional<LookScene> look_scene_;
  std::map<std::string, VideoProperties> videos_;
  std::map<std::string, LiveLook> looks_;
};

}  // namespace corvelin

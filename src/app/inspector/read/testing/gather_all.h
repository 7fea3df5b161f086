#pragma once
// For tests only: every clip of a project, on any track, as the card readers find it selected.

#include <set>
#include <string>
#include <vector>

#include "app/inspector/read/gather.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::testing {

inline std::vector<read::Found> gather_all(const Project& project) {
  std::set<std::string> ids;
  for (const Track* track : project.video_audio_and_look_tracks())
    for (const Clip& clip : track->clips) ids.insert(clip.id);
  return read::gather(project, ids);
}

}  // namespace corvelin::app::inspector::testing

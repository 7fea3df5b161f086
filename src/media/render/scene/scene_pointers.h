#pragma once
// The pointer data of one scene, gathered once when the scene is assembled: for every clip that shows a
// recorded pointer its style and pictures, and for every video track one smoothed pointer track and the
// clicks that get ripples. Every time is converted here, once, from the recording's clock to timeline
// seconds, so drawing a frame is a lookup by clip, track and frame number.

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/colour/rgba.h"
#include "core/look/pointer.h"
#include "media/render/pointer/pointer_log.h"
#include "media/render/pointer/pointer_track.h"

namespace corvelin {

struct FrameRate;
struct Project;
namespace project_folder {
class ProjectFolder;
}

struct ScenePointersPress {
  double time = 0;  // timeline seconds of the press
  double x = 0;     // fractions of the recorded picture, 0 at the left and top
  double y = 0;
  RGBA color;  // the clip's ripple colour
  RippleStyle style = RippleStyle::ripple;
};

struct ScenePointersLane {
  std::vector<PointerFrame> frames;         // the track's pointer, frame n at n / rate
  std::vector<ScenePointersPress> presses;  // clip by clip in start order, events in log order
  double rate = 30;
};

struct ScenePointersClipPointer {
  ResolvedPointer style;
  std::vector<std::pair<double, PointerArtwork>> artworks;  // with the media time each applies from
  std::size_t lane = 0;                                     // the video track whose lane holds the clip's pointer
  bool baked = false;                                       // the recording already shows its pointer
};

struct ScenePointers {
  std::map<std::size_t, ScenePointersLane> lanes;         // by video track index; only tracks with samples
  std::map<std::string, ScenePointersClipPointer> clips;  // by clip id

  // Logs are read through the shared pointer log cache, their paths resolved against the project folder.
  static ScenePointers build(const Project& project, const project_folder::ProjectFolder& folder);
};

// The frames per second of a project frame rate, from its frame's length in flicks; 30 when that length is
// not positive.
double pointer_frame_rate(const FrameRate& rate);

}  // namespace corvelin
